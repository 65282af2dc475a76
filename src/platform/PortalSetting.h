#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

// One setting of the XDG desktop portal's settings interface (a namespace and a key), read
// asynchronously and followed through the portal's change signal. Each answer, and each change,
// comes as `value` with the portal's variant wrappers taken off.
class PortalSetting : public QObject {
    Q_OBJECT
public:
    PortalSetting(const QDBusConnection& bus, QString settingNamespace, QString key,
                  QObject* parent = nullptr);

    // Subscribes to changes and asks for the current value; returns at once. Later calls do
    // nothing. Without a bus it only ends at once (ready() without a value).
    void start();
    // Whether the portal has answered (with a value or an error) since start().
    bool answered() const { return m_answered; }

    // Read() wraps the value in a second variant; ReadOne() does not. Either way, down to the value.
    static QVariant unwrap(QVariant value);

Q_SIGNALS:
    void value(const QVariant& value);
    // Once, after the first answer or error.
    void ready();

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void read(bool readOne);
    void finishFirstAnswer();

    QDBusConnection m_bus;
    QString m_namespace;
    QString m_key;
    bool m_started = false;
    bool m_answered = false;
};
