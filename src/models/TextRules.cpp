/*
 * Splits paths, parses decimal integers, orders strings by code point and trims blanks, working on
 * the text alone without locale or disk access. Both extension helpers rely on one dot finder, so
 * they agree on where an extension starts. No function keeps state between calls.
 */
#include "models/TextRules.h"

#include <algorithm>
#include <limits>

namespace {

// Text wholly below U+0300 is already in composed form (NFC), so the comparison can skip
// normalizing it.
bool needsComposition(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x300) return true;
    return false;
}

} // namespace

qsizetype extensionDot(QStringView path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype start = slash + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder and a leading dot to the name itself:
    // "a.b/c" and ".profile" both give -1.
    if (dot < 0 || dot <= start - 1 || dot == start) return -1;
    // ".." has no extension.
    if (path.size() - start == 2 && dot == start + 1 && path.at(start) == u'.') return -1;
    return dot;
}

QString pathExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString deletingPathExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

QString lastPathComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

std::optional<qint64> parseDecimal(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Division truncates toward zero, so this bound is exact: at -922337203685477580 a further
        // 8 still fits, while 9 is refused before the multiplication could overflow.
        if (value < (min + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a
        // minus sign.
        if (value == min) return std::nullopt;
        value = -value;
    }
    return value;
}

int compareScalars(const QString& a, const QString& b) {
    const QString na = needsComposition(a) ? a.normalized(QString::NormalizationForm_C) : a;
    const QString nb = needsComposition(b) ? b.normalized(QString::NormalizationForm_C) : b;
    // UTF-16 order is code-point order once surrogates are moved above U+E000-U+FFFF.
    const auto rank = [](char16_t u) -> char32_t {
        // U+E000-U+FFFF drops to 0xD800-0xF7FF and surrogates rise to 0xF800-0xFFFF, so the two
        // ranges swap without overlapping.
        if (u >= 0xE000) return u - 0x800;
        if (u >= 0xD800) return u + 0x2000;
        return u;
    };
    const qsizetype n = std::min(na.size(), nb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = na[i].unicode(), cb = nb[i].unicode();
        if (ca != cb) return rank(ca) < rank(cb) ? -1 : 1;
    }
    return na.size() < nb.size() ? -1 : (na.size() > nb.size() ? 1 : 0);
}

QString trimmedBlanks(const QString& text) {
    // Line breaks are not blanks here and stop the trimming.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}
