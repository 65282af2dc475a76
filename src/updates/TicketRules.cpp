/*
 * Cleans what the user types and parses the issue date, with no state beyond two constants built
 * on first use: the ink list and the white-space pattern. Lengths are counted in grapheme
 * clusters, so that cutting a name does not split an accented letter or a joined emoji. The date
 * parser works on fixed positions, and its helpers check the bounds, so text that is too short
 * fails instead of being read past its end.
 */
#include "updates/TicketRules.h"

#include "models/IcuRegex.h"

#include <QTextBoundaryFinder>

#include <unicode/ustring.h>

namespace TicketRules {

const QStringList& inks() {
    static const QStringList list = {QStringLiteral("red"), QStringLiteral("yellow"), QStringLiteral("green"),
                                     QStringLiteral("white")};
    return list;
}

qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and returns -1 past the end, so empty text counts 0. An "e" with a
    // combining accent followed by "x" has boundaries at 2 and 3 and counts 2.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString firstCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Fewer characters than asked for: the whole text is the answer. `end` is a position in
        // UTF-16 units, not a number of characters.
        if (next < 0) return text;
        end = next;
    }
    return text.left(end);
}

// The order matters: runs are collapsed and the ends trimmed before the cut, so surplus white
// space does not use up the 14 characters. "  Ann   Lee " becomes " Ann Lee ", then "Ann Lee".
QString cleanName(const QString& name) {
    static const IcuRegex whiteSpace(QStringLiteral("\\s+"));
    // QString::trimmed() removes exactly the separators, the C0 controls 9-13 and U+0085: white
    // space and line breaks.
    return firstCharacters(whiteSpace.replaceAll(name, QStringLiteral(" ")).trimmed(), 14);
}

QString checkedInk(const QString& ink) {
    return inks().contains(ink) ? ink : QStringLiteral("white");
}

QString cleanCode(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    // Full case mapping in the root locale; the result is at most three times as long.
    QString upper(trimmed.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), int32_t(upper.size()),
                                        reinterpret_cast<const UChar*>(trimmed.constData()),
                                        int32_t(trimmed.size()), "", &status);
    // A result that fills the buffer exactly gives only a warning about the missing terminator,
    // which U_FAILURE does not count.
    if (U_FAILURE(status)) return trimmed.toUpper();
    // The rest of the buffer is uninitialised. "straße" has 6 units, gets room for 18 and comes
    // back with 7, "STRASSE".
    upper.truncate(length);
    return upper;
}

namespace {

// `count` ASCII digits at `at`, as a number; -1 when they are not all digits.
int digits(QStringView text, qsizetype at, int count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        // Compares with ASCII directly, so digits of other scripts are refused.
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool is(QStringView text, qsizetype at, char16_t c) {
    return at < text.size() && text[at].unicode() == c;
}

} // namespace

// "2025-03-04T05:06:07.12+02:00" gives 120 ms and an offset of 7200 s, so the result is
// 03:06:07.120 UTC on that day.
std::optional<QDateTime> parseIssued(QStringView text) {
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    if (!is(text, 4, u'-') || !is(text, 7, u'-') || !is(text, 10, u'T') || !is(text, 13, u':') ||
        !is(text, 16, u':') || !is(text, 19, u'.'))
        return std::nullopt;
    qsizetype at = 20;
    int millis = 0, fractionDigits = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        // Digits after the third are counted but not added, so a long fraction cannot overflow:
        // ".9999" gives 999.
        if (fractionDigits < 3) millis = millis * 10 + (text[at].unicode() - u'0');
        ++fractionDigits;
        ++at;
    }
    if (fractionDigits == 0) return std::nullopt;
    // Scales a short fraction to milliseconds: ".5" goes from 5 to 50 to 500.
    for (int i = fractionDigits; i < 3; ++i)
        millis *= 10;

    int offsetSeconds = 0;
    if (is(text, at, u'Z')) {
        ++at;
    } else if (is(text, at, u'+') || is(text, at, u'-')) {
        const int sign = is(text, at, u'-') ? -1 : 1;
        const int hours = digits(text, at + 1, 2), minutes = digits(text, at + 4, 2);
        if (hours < 0 || minutes < 0 || !is(text, at + 3, u':') || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    const QDate date(year, month, day);
    // Refuses dates such as 30 February, and also a leap second written as 60.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const QDateTime local(date, QTime(hour, minute, second, millis), Qt::UTC);
    // The offset says how far local time is ahead of UTC, so it is subtracted.
    return local.addSecs(-offsetSeconds);
}

} // namespace TicketRules
