/*
 * Answers questions about the launch arguments: whether a switch is there, which value follows it,
 * and which URLs are to be opened. The text parsers for sizes, delays and integers are static and
 * keep no state, so a caller passes them what value() returned. Number texts are matched against a
 * fixed shape before Qt converts them, and malformed pieces of a list are dropped while the rest
 * are kept.
 */
#include "app/LaunchArguments.h"

#include <QRegularExpression>

namespace {

// Switches that take the argument after them.
const QStringList valueSwitches = {
    QStringLiteral("-autoplay"), QStringLiteral("-playerResize"), QStringLiteral("-libraryFolder"),
    QStringLiteral("-arrivals"), QStringLiteral("-openEntry"),    QStringLiteral("-playerFullscreen"),
};

// A decimal floating-point number, as the whole text.
std::optional<double> decimal(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!shape.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A text of the right shape can still fail: "1e999" overflows a double and gives nothing.
    if (!ok) return std::nullopt;
    return value;
}

} // namespace

bool LaunchArguments::has(const QString& name) const {
    return m_arguments.mid(1).contains(name);
}

std::optional<QString> LaunchArguments::value(const QString& name) const {
    const qsizetype at = m_arguments.indexOf(name, 1);
    // A switch in last place has no value. The argument found is returned even if it is itself a
    // switch.
    if (at < 0 || at + 1 >= m_arguments.size()) return std::nullopt;
    return m_arguments.at(at + 1);
}

// "800x600@2,bad,640x360@.5" gives {800, 600, 2} and {640, 360, 0.5}.
QList<LaunchArguments::Resize> LaunchArguments::resizePieces(const QString& value) {
    QList<Resize> pieces;
    for (const QString& piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList at = piece.split(QLatin1Char('@'));
        if (at.size() != 2) continue;
        const QStringList size = at.first().split(QLatin1Char('x'));
        if (size.size() != 2) continue;
        const auto w = decimal(size.at(0));
        const auto h = decimal(size.at(1));
        const auto t = decimal(at.at(1));
        if (!w || !h || !t) continue;
        pieces.append({*w, *h, *t});
    }
    return pieces;
}

QList<double> LaunchArguments::delays(const QString& value) {
    QList<double> times;
    for (const QString& piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto t = decimal(piece)) times.append(*t);
    return times;
}

std::optional<int> LaunchArguments::integer(const QString& value) {
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    if (!shape.match(value).hasMatch()) return std::nullopt;
    bool ok = false;
    // The range of int is enforced here: "2147483648" has the right shape but gives nothing.
    const int n = value.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

QStringList LaunchArguments::urls() const {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList found;
    for (qsizetype i = 1; i < m_arguments.size(); ++i) {
        const QString& argument = m_arguments.at(i);
        if (valueSwitches.contains(argument)) {
            ++i; // its value
            continue;
        }
        if (argument.startsWith(QLatin1Char('-'))) continue;
        if (scheme.match(argument).hasMatch()) found.append(argument);
    }
    return found;
}
