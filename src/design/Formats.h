#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The two formatters the views share: durations in the abbreviated hours-and-minutes style and
// byte counts in the file style.
//
//     Text { text: Formats.duration(seconds) + " · " + Formats.byteCount(bytes) }
class Formats : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Formats)
    QML_SINGLETON
public:
    static Formats* instance();
    static Formats* create(QQmlEngine*, QJSEngine*);

    // "45m", "1h", "1h 30m": whole minutes, with hours from 3600 seconds on and minutes only
    // below; empty for an unknown or non-positive duration.
    static QString durationText(std::optional<double> seconds);
    // Decimal units with the fraction digits of their size: "Zero KB", "1 byte", "999 bytes",
    // "12 KB", "1.5 MB", "4.37 GB".
    static QString byteCountText(qint64 bytes);

    // QML: a number of seconds, or undefined/null for an unknown duration.
    Q_INVOKABLE QString duration(const QVariant& seconds) const;
    Q_INVOKABLE QString byteCount(double bytes) const;

private:
    Formats() = default;
};
