/*
 * Checks that text made fit for the log cannot start a new line or send terminal control
 * sequences, while ordinary text in any script passes unchanged.
 */
#include "platform/core/Logging.h"

#include <gtest/gtest.h>

namespace {

TEST(LogSafe, ControlCharactersAreWrittenAsEscapesAndTheRestIsKept) {
    struct Case {
        QString in;
        QString out;
    };
    // Newline, return and tab get short escapes, other controls up to 0x7F two hex digits, and
    // 0x85 or 0x2028 four. A backslash is not doubled, so the output cannot be turned back
    // reliably. U+00A0 and U+202E stay as they are.
    const Case cases[] = {
        {QStringLiteral("vantile://open?id=movie:amber"), QStringLiteral("vantile://open?id=movie:amber")},
        {QString::fromUtf8("Amélie – 千と千尋 🎬 \\ \"x\""),
         QString::fromUtf8("Amélie – 千と千尋 🎬 \\ \"x\"")},
        {QStringLiteral("x\ncom.morvane.vantile.url: forged"),
         QStringLiteral("x\\ncom.morvane.vantile.url: forged")},
        {QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        {QStringLiteral("\x1b[2J\x1b]0;title\x07"), QStringLiteral("\\x1B[2J\\x1B]0;title\\x07")},
        {QString(QChar(0)) + QStringLiteral("\x01\x1f\x7f"), QStringLiteral("\\x00\\x01\\x1F\\x7F")},
        {QString(QChar(0x85)) + QChar(0x9b) + QStringLiteral("2J") + QChar(0x9f),
         QStringLiteral("\\u0085\\u009B2J\\u009F")},
        {QStringLiteral("one") + QChar(0x2028) + QStringLiteral("two") + QChar(0x2029),
         QStringLiteral("one\\u2028two\\u2029")},
        {QString(QChar(0xa0)) + QChar(0x202e), QString(QChar(0xa0)) + QChar(0x202e)},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(logSafe(c.in), c.out);
    }
}

} // namespace
