/*
 * Defines the two logging categories that are declared in the header, and rewrites text for the
 * log so that its control characters show as visible escapes.
 */
#include "platform/core/Logging.h"

#include <algorithm>

VANTILE_DEFINE_LOG(lcKeychain, "keychain")
VANTILE_DEFINE_LOG(lcDefaults, "defaults")

QString logSafe(QStringView text) {
    const auto needsEscape = [](char16_t c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };
    // Text that needs no escape leaves here, so the escaping loop and its larger buffer are used
    // only when something must change.
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return needsEscape(c.unicode()); }))
        return text.toString();
    static constexpr char hex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!needsEscape(c)) {
            escaped.append(qc);
        } else if (c == u'\n') {
            escaped.append(u"\\n");
        } else if (c == u'\r') {
            escaped.append(u"\\r");
        } else if (c == u'\t') {
            escaped.append(u"\\t");
        } else if (c < 0x80) {
            escaped.append(u"\\x");
            // The high and low four bits give one digit each: 0x1b gives "1" and "B".
            escaped.append(QLatin1Char(hex[c >> 4])).append(QLatin1Char(hex[c & 0xf]));
        } else {
            escaped.append(u"\\u");
            // Digits come from the top down: U+2028 gives 2, 0, 2, 8.
            for (int shift = 12; shift >= 0; shift -= 4)
                escaped.append(QLatin1Char(hex[(c >> shift) & 0xf]));
        }
    }
    return escaped;
}
