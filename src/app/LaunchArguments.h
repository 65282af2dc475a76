#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The launch arguments as the start-up reads them: whole, case-sensitive arguments after the
// program path. A switch is present when any argument equals it; a switch with a value takes
// the argument after its first occurrence, and is ignored as the last argument.
class LaunchArguments {
public:
    // `arguments` with the program path first, as QCoreApplication::arguments() gives them.
    explicit LaunchArguments(QStringList arguments) : m_arguments(std::move(arguments)) {}

    const QStringList& all() const { return m_arguments; }
    bool has(const QString& name) const;
    std::optional<QString> value(const QString& name) const;

    // One "-playerResize" piece: W x H points, T seconds later.
    struct Resize {
        double width = 0;
        double height = 0;
        double delay = 0;
        bool operator==(const Resize&) const = default;
    };
    // "WxH@T" pieces joined by ","; a piece of another shape is skipped.
    static QList<Resize> resizePieces(const QString& value);
    // Seconds joined by ","; a piece that is no number is skipped.
    static QList<double> delays(const QString& value);
    // An optional sign, then decimal digits.
    static std::optional<int> integer(const QString& value);

    // The URLs the launch was asked to open: arguments that are not switches nor a switch's
    // value and carry a scheme ("vantile://...").
    QStringList urls() const;

private:
    QStringList m_arguments;
};
