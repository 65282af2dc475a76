/*
 * Checks percentEncoded against a table of texts, sets of bytes to keep and exact outputs, so that
 * a change in which bytes stay literal, or in the case of the hex digits, fails on the row that
 * shows it.
 */
#include "models/PercentEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncoding, KeepsUnreservedAndTheGivenSetOnly) {
    // Every printable ASCII character that is not unreserved.
    const QString marks = QStringLiteral(" !\"#$%&'()*+,/:;<=>?@[\\]^`{|}");
    // Escapes are made per UTF-8 byte, not per character, so U+4E03 gives three: %E4%B8%83. The
    // percent sign becomes %25 in each marks row, so encoding a text twice would escape its
    // escapes.
    const struct {
        QString text;
        QByteArray keep;
        QByteArray encoded;
    } cases[] = {
        {"AZaz09-._~", "", "AZaz09-._~"},
        {marks, "",
         "%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        {marks, pathSegmentKeep(), "%20!%22%23$%25&'()*+,%2F:;%3C=%3E%3F@%5B%5C%5D%5E%60%7B%7C%7D"},
        {marks, "/" + pathSegmentKeep(), "%20!%22%23$%25&'()*+,/:;%3C=%3E%3F@%5B%5C%5D%5E%60%7B%7C%7D"},
        {marks, "!$'()*,;:@/?", "%20!%22%23$%25%26'()*%2B,/:;%3C%3D%3E?@%5B%5C%5D%5E%60%7B%7C%7D"},
        // Control characters and bytes beyond ASCII, in upper-case hex.
        {QString::fromUtf8("\t\n\x7f"), "", "%09%0A%7F"},
        {QString(QChar(0)), "", "%00"},
        {QStringLiteral("Caf\u00e9 \u4E03"), "", "Caf%C3%A9%20%E4%B8%83"},
        {QStringLiteral("a\u0301"), pathSegmentKeep(), "a%CC%81"},
        {"", pathSegmentKeep(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncoded(c.text, c.keep), c.encoded)
            << c.text.toStdString() << " keep " << c.keep.toStdString();
}

} // namespace
