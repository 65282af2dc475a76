#include "design/Formats.h"

#include <QJSEngine>

#include <array>
#include <cmath>
#include <cstdio>

Formats* Formats::instance() {
    static Formats* formats = new Formats;
    return formats;
}

Formats* Formats::create(QQmlEngine*, QJSEngine*) {
    Formats* formats = instance();
    QJSEngine::setObjectOwnership(formats, QJSEngine::CppOwnership);
    return formats;
}

QString Formats::durationText(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return {};
    const auto minutes = static_cast<long long>(std::floor(*seconds / 60));
    if (*seconds < 3600) return QStringLiteral("%1m").arg(minutes);
    const long long hours = minutes / 60, rest = minutes % 60;
    return rest == 0 ? QStringLiteral("%1h").arg(hours) : QStringLiteral("%1h %2m").arg(hours).arg(rest);
}

namespace {

// `value` with `digits` fraction digits as printf rounds it, without trailing zeros.
QString decimal(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    QString out = QString::fromLatin1(text);
    if (out.contains(u'.')) {
        while (out.endsWith(u'0'))
            out.chop(1);
        if (out.endsWith(u'.')) out.chop(1);
    }
    return out;
}

} // namespace

QString Formats::byteCountText(qint64 bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    const double size = std::fabs(static_cast<double>(bytes));
    if (size < 1000)
        return sign + QStringLiteral("%1 %2").arg(std::llabs(bytes)).arg(size == 1 ? "byte" : "bytes");
    struct Unit {
        const char* name;
        int digits;
    };
    static constexpr std::array<Unit, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    std::size_t unit = 0;
    double scaled = size / 1000;
    while (unit + 1 < units.size() && scaled >= 1000) {
        scaled /= 1000;
        ++unit;
    }
    // A value that rounds up to 1000 of its unit is written in the next one.
    const double step = std::pow(10.0, units[unit].digits);
    if (unit + 1 < units.size() && std::round(scaled * step) / step >= 1000) {
        scaled /= 1000;
        ++unit;
    }
    return sign + decimal(scaled, units[unit].digits) + u' ' + QLatin1String(units[unit].name);
}

QString Formats::duration(const QVariant& seconds) const {
    if (!seconds.isValid() || seconds.isNull()) return {};
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    return ok ? durationText(value) : QString();
}

QString Formats::byteCount(double bytes) const {
    return byteCountText(static_cast<qint64>(bytes));
}
