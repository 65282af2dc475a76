/*
 * Builds JSON text in one growing byte buffer, and converts dates between QDateTime, ISO-8601 text
 * and second counts with its own calendar arithmetic. Keys, values and opening brackets first
 * write any pending comma, then set the flag that tells the next item whether it needs one, so
 * callers must pair begin with end and follow each key with one value. Strings reserve their
 * worst-case size once and then write through a bare pointer. Writing a date and parsing one apply
 * the same year limits, so a date that was written can be read back.
 */
#include "models/Json.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

void JsonWriter::beginObject() {
    separate();
    put('{');
    m_needsComma = false;
}

// The flag is set even after an empty object: the closed object is itself an element of whatever
// encloses it. That is why one flag serves any nesting depth and no stack is kept.
void JsonWriter::endObject() {
    put('}');
    m_needsComma = true;
}

void JsonWriter::beginArray() {
    separate();
    put('[');
    m_needsComma = false;
}

void JsonWriter::endArray() {
    put(']');
    m_needsComma = true;
}

void JsonWriter::key(std::string_view name) {
    separate();
    string(name.data(), qsizetype(name.size()));
    put(':');
    // The value after the colon must not get a comma, so the flag is cleared until that value sets
    // it again.
    m_needsComma = false;
}

void JsonWriter::key(const QString& name) {
    separate();
    string(name);
    put(':');
    m_needsComma = false;
}

void JsonWriter::value(const QString& text) {
    separate();
    string(text);
    m_needsComma = true;
}

void JsonWriter::value(std::string_view text) {
    separate();
    string(text.data(), qsizetype(text.size()));
    m_needsComma = true;
}

void JsonWriter::value(qint64 number) {
    separate();
    // The longest qint64, -9223372036854775808, takes 20 characters. to_chars writes no
    // terminator, so the length comes from the returned pointer.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, number).ptr;
    put(buf, end - buf);
    m_needsComma = true;
}

void JsonWriter::value(double number) {
    // Tested before separate(), so a refused number leaves neither a comma nor a partial value
    // behind.
    if (!std::isfinite(number)) throw JsonError("a number that JSON cannot hold");
    separate();
    // A double's shortest form needs at most 24 characters, as in -2.2250738585072014e-308. A
    // whole value such as 1995.0 comes out as 1995.
    char buf[32];
    // Shortest text that reads back as the same double.
    const auto end = std::to_chars(buf, buf + sizeof buf, number).ptr;
    put(buf, end - buf);
    m_needsComma = true;
}

void JsonWriter::value(bool flag) {
    separate();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
    m_needsComma = true;
}

void JsonWriter::value(const QDateTime& date) {
    if (!isRecordDate(date)) throw JsonError("a date outside the years 1 to 9999");
    // The double overload writes the comma itself. Calling separate() before this branch would
    // write it twice, since separate() does not clear the flag.
    if (m_dates == DateForm::referenceSeconds) {
        value(referenceSeconds(date));
        return;
    }
    separate();
    char buf[40];
    const int n = formatIsoDate(date, buf);
    put('"');
    put(buf, n);
    put('"');
    m_needsComma = true;
}

namespace {

const char kHex[] = "0123456789abcdef";

// The escape for a byte below 0x20, a quote or a backslash; its length.
int escape(unsigned c, char* out) {
    // Writes up to six bytes without a check, so the caller must have reserved them.
    out[0] = '\\';
    switch (c) {
    case '"':
        out[1] = '"';
        return 2;
    case '\\':
        out[1] = '\\';
        return 2;
    case '\n':
        out[1] = 'n';
        return 2;
    case '\r':
        out[1] = 'r';
        return 2;
    case '\t':
        out[1] = 't';
        return 2;
    case '\b':
        out[1] = 'b';
        return 2;
    case '\f':
        out[1] = 'f';
        return 2;
    default:
        out[1] = 'u';
        out[2] = '0';
        out[3] = '0';
        // Two hex digits are enough because only bytes below 0x20 get here: 0x1f becomes 1 and f
        // after the two zeros.
        out[4] = kHex[c >> 4];
        out[5] = kHex[c & 15];
        return 6;
    }
}

} // namespace

namespace {

constexpr std::uint64_t kOnes8 = 0x0101010101010101ull, kHigh8 = 0x8080808080808080ull;
constexpr std::uint64_t kOnes16 = 0x0001000100010001ull, kHigh16 = 0x8000800080008000ull;

// Whether any of eight bytes needs an escape: below 0x20, a quote or a backslash.
bool needsEscape8(std::uint64_t x) {
    // Subtracting 1 from a zero byte sets its top bit, and `& ~v` drops bytes whose top bit was
    // already set. A borrow may also mark the byte above a real zero, so only "any or none" can be
    // read from the result, not the position.
    const auto zero = [](std::uint64_t v) { return (v - kOnes8) & ~v & kHigh8; };
    // Bytes from 0x80 up are masked out by ~x, so UTF-8 sequences stay on the fast path: 0xC3 -
    // 0x20 is 0xA3, but ~0xC3 has no top bit.
    return ((x - kOnes8 * 0x20) & ~x & kHigh8) | zero(x ^ (kOnes8 * '"')) | zero(x ^ (kOnes8 * '\\'));
}

// Whether any of four UTF-16 units is not plain ASCII that goes out as it is.
bool notPlain16(std::uint64_t x) {
    const auto zero = [](std::uint64_t v) { return (v - kOnes16) & ~v & kHigh16; };
    // The first mask catches units of 0x80 and above, which need more than one byte in UTF-8.
    return (x & 0xFF80FF80FF80FF80ull) | ((x - kOnes16 * 0x20) & ~x & kHigh16) | zero(x ^ (kOnes16 * '"')) |
           zero(x ^ (kOnes16 * '\\'));
}

} // namespace

void JsonWriter::string(const char* utf8, qsizetype length) {
    // Six bytes is the longest escape for one input byte, plus two for the quotes. Nothing below
    // checks for space again, and the written bytes count only once m_size is advanced at the end.
    char* out = room(length * 6 + 2);
    char* p = out;
    *p++ = '"';
    qsizetype i = 0;
    // Runs without escapes eight bytes at a time.
    for (; i + 8 <= length; i += 8) {
        std::uint64_t x;
        // memcpy allows an unaligned read. Byte order does not matter, as the test only asks
        // whether any byte matches and the block is copied out unchanged.
        std::memcpy(&x, utf8 + i, 8);
        if (needsEscape8(x)) break;
        std::memcpy(p, &x, 8);
        p += 8;
    }
    // Takes over at the first block that needs an escape and runs to the end, also handling a tail
    // shorter than eight bytes.
    for (; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            *p++ = char(c);
        else
            p += escape(c, p);
    }
    *p++ = '"';
    m_size += p - out;
}

// UTF-16 straight into the output as escaped UTF-8; a lone surrogate becomes U+FFFD.
void JsonWriter::string(const QString& text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    // Six bytes per unit covers the longest case, an escape. Other single units take at most three
    // bytes, and a surrogate pair takes four for its two units.
    char* out = room(n * 6 + 2);
    char* p = out;
    *p++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        // Plain ASCII four units at a time (the units in memory order on a little-endian CPU).
        while (std::endian::native == std::endian::little && i + 4 <= n) {
            std::uint64_t x;
            std::memcpy(&x, s + i, 8);
            if (notPlain16(x)) break;
            // Each unit is known to be below 0x80 here, so its low byte is the whole character.
            p[0] = char(x);
            p[1] = char(x >> 16);
            p[2] = char(x >> 32);
            p[3] = char(x >> 48);
            p += 4;
            i += 4;
        }
        // The wide loop may have used up the text; without this test s[i] would read past the last
        // unit.
        if (i >= n) break;
        unsigned c = s[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\')
                *p++ = char(c);
            else
                p += escape(c, p);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate counts only when a low one follows. Otherwise just this unit is
            // replaced and the next is examined on its own.
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F
                // 98 80.
                const unsigned cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
                *p++ = char(0xF0 | (cp >> 18));
                *p++ = char(0x80 | ((cp >> 12) & 0x3F));
                *p++ = char(0x80 | ((cp >> 6) & 0x3F));
                *p++ = char(0x80 | (cp & 0x3F));
            } else {
                *p++ = char(0xEF);
                *p++ = char(0xBF);
                *p++ = char(0xBD);
            }
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p++ = '"';
    m_size += p - out;
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last, so month lengths before it never
    // depend on the year.
    y -= m <= 2;
    // Rounds toward the past for negative years, keeping yoe within 0 to 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + qint64(doe) - 719468;
}

struct Civil {
    qint64 year;
    unsigned month, day;
};

constexpr Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on day 146096, the 29
    // February that closes an era: without it the result would be year 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Accepts exactly `count` ASCII digits, with no sign or space, and leaves `out` untouched on
// failure.
bool digits(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr qint64 kReferenceEpochSeconds = 978307200; // 2001-01-01T00:00:00Z

// Both limits are whole seconds and the upper one is exclusive, so the last millisecond of 9999
// still belongs.
constexpr qint64 kFirstRecordSecond = daysFromCivil(1, 1, 1) * 86400;
constexpr qint64 kEndOfRecordSeconds = daysFromCivil(10000, 1, 1) * 86400; // first second past them

bool inRecordYears(qint64 secs) {
    return secs >= kFirstRecordSecond && secs < kEndOfRecordSeconds;
}

} // namespace

bool isRecordDate(const QDateTime& date) {
    // An invalid date has no meaningful millisecond count to compare, so it is refused first.
    if (!date.isValid()) return false;
    const qint64 ms = date.toMSecsSinceEpoch();
    return ms >= kFirstRecordSecond * 1000 && ms < kEndOfRecordSeconds * 1000;
}

std::optional<QDateTime> recordDateFromUnixSeconds(qint64 seconds) {
    if (!inRecordYears(seconds)) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QDateTime currentRecordDate() {
    // formatIsoDate drops fractions, so a date kept with milliseconds would no longer equal itself
    // after being written and parsed.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

int formatIsoDate(const QDateTime& date, char* out) {
    const qint64 ms = date.toMSecsSinceEpoch();
    qint64 secs = ms / 1000;
    // Division truncates toward zero, so times before 1970 need a step back. For -1 ms, secs
    // becomes -1, then days -1 and rem 86399: 1969-12-31T23:59:59Z.
    if (ms % 1000 < 0) --secs; // whole seconds, toward the past
    qint64 days = secs / 86400;
    qint64 rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const Civil c = civilFromDays(days);
    // JsonWriter refuses such years beforehand, but direct callers can get here. The fixed layout
    // below has room for just four year digits.
    if (c.year < 0 || c.year > 9999) {
        return std::snprintf(out, 40, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(c.year),
                             c.month, c.day, int(rem / 3600), int(rem % 3600 / 60), int(rem % 60));
    }
    // Needs v below 100, which the year test above guarantees for y / 100.
    auto two = [](char* p, unsigned v) {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    };
    const unsigned y = unsigned(c.year);
    two(out, y / 100);
    two(out + 2, y % 100);
    out[4] = '-';
    two(out + 5, c.month);
    out[7] = '-';
    two(out + 8, c.day);
    out[10] = 'T';
    two(out + 11, unsigned(rem / 3600));
    out[13] = ':';
    two(out + 14, unsigned(rem % 3600 / 60));
    out[16] = ':';
    two(out + 17, unsigned(rem % 60));
    out[19] = 'Z';
    // No terminator is written on this path; callers must use the length.
    return 20;
}

QByteArray formatIsoDate(const QDateTime& date) {
    char buf[40];
    return QByteArray(buf, formatIsoDate(date, buf));
}

std::optional<QDateTime> parseIsoDate(std::string_view s) {
    int year, month, day, hour, minute, second;
    // The length test comes first because the fixed positions are indexed directly: 19 characters
    // of date and time, then at least one of zone.
    if (s.size() < 20 || !digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table. 2000-02-29 passes, 1900-02-29 does not, and
    // a leap second written as 60 is refused.
    if (month < 1 || month > 12 || day < 1 ||
        day > monthDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    int offset = 0;
    const std::string_view zone = s.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // Local time minus its offset gives UTC: 12:00:00+02:00 becomes 10:00:00Z. Only the result is
    // held to the record years, so 0000-12-31T23:30:00-01:00 is accepted as 0001-01-01T00:30:00Z.
    const qint64 secs = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 +
                        minute * 60 + second - offset;
    return recordDateFromUnixSeconds(secs);
}

double referenceSeconds(const QDateTime& date) {
    // Subtracts in whole milliseconds before going to double, so no precision is lost in the
    // difference.
    return double(date.toMSecsSinceEpoch() - kReferenceEpochSeconds * 1000) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // The limit keeps the milliseconds well inside qint64 before llround; record years reach only
    // about 2.5e11 seconds.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) return {};
    // Rounding matters: 1.005 * 1000.0 falls just under 1005, and truncation would lose a
    // millisecond.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(
        kReferenceEpochSeconds * 1000 + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    return isRecordDate(date) ? date : QDateTime();
}
