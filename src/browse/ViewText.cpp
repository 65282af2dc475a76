/*
 * Makes short texts for scan progress, playback, numbers, sizes and dates, and masks tokens in
 * messages. The functions work from their arguments, plus the default locale for dates.
 * resumeLabel rests on resumes, byteCount on printfNumber, and abbreviatedDate on shortTimeFormat
 * for its optional time.
 */
#include "browse/ViewText.h"

#include "models/IcuRegex.h"

#include <QLocale>

#include <array>
#include <cstdio>

namespace ViewText {

QString maskPlexToken(const QString& message) {
    static const IcuRegex token(QStringLiteral("(?i)(X-Plex-Token=)[^&\\s\"'<>]+"));
    const QList<IcuRegex::Match> found = token.matches(message);
    if (found.isEmpty()) return message;
    QString out;
    qsizetype at = 0;
    // Copies the text between matches, keeps the parameter name as written (group 1) and puts
    // eight bullets for the value whatever its length, so the length does not show either.
    for (const IcuRegex::Match& m : found) {
        out += QStringView(message).mid(at, m.start - at);
        out += m.groups.value(1).value_or(QString());
        out += QString(8, QChar(0x2022));
        at = m.end;
    }
    out += QStringView(message).mid(at);
    return out;
}

QString scanHeadline(const LibraryPhase& phase) {
    switch (phase.kind) {
    case LibraryPhase::Kind::Scanning:
        if (phase.found < 1) return QStringLiteral("Loading\u2026");
        return QStringLiteral("Loading \u2014 %1 items").arg(phase.found);
    case LibraryPhase::Kind::Matching:
        return QStringLiteral("Matching %1 of %2").arg(phase.done).arg(phase.total);
    default:
        return QStringLiteral("Working");
    }
}

bool resumes(const std::optional<PlaybackMark>& mark) {
    // A mark at 30 or less counts as not started. With duration 1000, position 919 resumes and 920
    // does not; without a duration only the lower limit applies.
    if (!mark || mark->position <= 30) return false;
    if (mark->duration > 0) {
        const double fraction = std::min(mark->position / mark->duration, 1.0);
        if (fraction > 0 && fraction >= 0.92) return false;
    }
    return true;
}

QString resumeLabel(const MediaEntry& entry, const std::optional<PlaybackMark>& mark) {
    if (resumes(mark)) return QStringLiteral("Resume");
    return entry.kind == MediaKind::Show ? QStringLiteral("Play next") : QStringLiteral("Play");
}

// The pattern must take exactly one double; output past 63 characters is cut.
QString printfNumber(const char* pattern, double value) {
    std::array<char, 64> buffer{};
    // snprintf formats in the C locale: the application never changes LC_NUMERIC from "C".
    std::snprintf(buffer.data(), buffer.size(), pattern, value);
    return QString::fromLatin1(buffer.data());
}

QString twoDigits(qint64 value) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02lld", static_cast<long long>(value));
    return QString::fromLatin1(buffer.data());
}

QString byteCount(qint64 bytes) {
    if (bytes <= 0) return QStringLiteral("Zero KB");
    if (bytes < 1000) return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static constexpr std::array units{"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1000;
    size_t unit = 0;
    // Moves up a unit from 999.5, which would otherwise round to 1000 in whole kilobytes: 999499
    // bytes give 999 KB, 999500 give 1 MB.
    while (value >= 999.5 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    // Kilobytes whole, megabytes to one place, larger units to two.
    const char* pattern = unit == 0 ? "%.0f" : unit == 1 ? "%.1f" : "%.2f";
    QString number = printfNumber(pattern, value);
    // Trims zeros only after a decimal point, so 1.50 becomes 1.5 and 2.00 becomes 2, while 100
    // stays as it is.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.'))) number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString shortTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) { // quoted text stays as it is
            // An unclosed quote takes the rest of the format with it.
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype next = end < 0 ? format.size() : end + 1;
            out += QStringView(format).mid(i, next - i);
            i = next - 1;
        } else if (c == QLatin1Char('s') || c == QLatin1Char('z')) { // seconds and their fraction
            // The separator before the seconds goes with them: HH:mm:ss becomes HH:mm.
            while (out.endsWith(QLatin1Char(':')) || out.endsWith(QLatin1Char('.')))
                out.chop(1);
            while (i + 1 < format.size() && format.at(i + 1) == c)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString abbreviatedDate(const QDateTime& date, bool withTime) {
    if (!date.isValid()) return QString();
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    // The order of day, month and year is fixed; the month's name follows the locale.
    QString text = locale.toString(local.date(), QStringLiteral("d MMM yyyy"));
    if (withTime) text += QStringLiteral(", ") + locale.toString(local.time(), shortTimeFormat(locale));
    return text;
}

} // namespace ViewText
