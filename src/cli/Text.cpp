/*
 * Gathers the tool's text handling: buffered output, the exception that ends a run, Unicode-aware
 * lower-casing and column padding, and the wording of durations, sizes, dates and episode codes.
 * Printed items collect in Output's buffer and reach the descriptor through writeAll when the
 * buffer grows large, on an explicit flush or on destruction. ICU does the work where plain
 * code-unit handling is not enough, with simpler fallbacks when it fails.
 */
#include "cli/Text.h"

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

// Throwing rather than calling exit lets destructors run while the stack unwinds.
void failWith(int code, const QString& message) {
    throw CliExit{code, message};
}

// write may take fewer bytes than asked: if 4 of 10 go out, data moves on by 4 and the loop
// continues with 6. An interrupted call is repeated, and a size of 0 succeeds without writing.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void Output::print(const QString& text) {
    m_buffer.append(text.toUtf8());
    m_buffer.append('\n');
    // Tested after the append, so an item larger than 64 KiB is still buffered whole and then
    // flushed.
    if (m_buffer.size() >= 64 * 1024) flush();
}

void Output::print(const QByteArray& utf8) {
    m_buffer.append(utf8);
    m_buffer.append('\n');
    if (m_buffer.size() >= 64 * 1024) flush();
}

void Output::flush() {
    // Makes repeated flushes harmless, such as the destructor's after an explicit one.
    if (m_buffer.isEmpty()) return;
    writeAll(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
}

// The two escapes add 8 characters that graphemeCount would count as visible, so text for a column
// has to be padded before it is styled. The same goes for dim.
QString Styles::bold(const QString& text) const {
    return color ? QStringLiteral("\x1b[1m") + text + QStringLiteral("\x1b[0m") : text;
}

QString Styles::dim(const QString& text) const {
    return color ? QStringLiteral("\x1b[2m") + text + QStringLiteral("\x1b[0m") : text;
}

QString Styles::watchedMark() const {
    return color ? QStringLiteral("\x1b[32m\u2713\x1b[0m") : QStringLiteral("\u2713");
}

QString lowercased(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII maps the same in every locale, so ICU is needed only for other text.
    if (ascii) return text.toLower();

    // Lower-casing can lengthen the text ("\u0130" becomes two code units): retry with the size
    // ICU asks for.
    QString out(text.size(), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Reset for each attempt, since ICU functions return at once when handed a failed status.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            u_strToLower(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                         reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(n);
            continue;
        }
        // A result that exactly fills the buffer raises only a not-terminated warning, which
        // U_FAILURE does not count; QString keeps its own terminator.
        if (U_FAILURE(status)) break;
        out.resize(n);
        return out;
    }
    return text.toLower();
}

qsizetype graphemeCount(const QString& text) {
    // Below U+0300 every code unit is a cluster of its own, except CR before LF.
    bool simple = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x300 || c.unicode() == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple) return text.size();

    // Created on the first text that needs it and kept for later calls. If creation fails, the
    // count falls back to code units.
    static std::unique_ptr<icu::BreakIterator> clusters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    if (!clusters) return text.size();
    // Borrows the text's storage without copying it. The iterator outlives this local string, so
    // each call must set its text before moving it.
    const icu::UnicodeString u(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    clusters->setText(u);
    qsizetype count = 0;
    // The position starts at 0 and each next() goes to the end of one cluster, so the successful
    // steps are the count: "e" followed by U+0301 is two code units but one step.
    clusters->first();
    while (clusters->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

// Text already at or over the width comes back uncut. The new size is in code units while the
// width is in clusters: 2 units forming 1 cluster, padded to 4, become 2 + 4 - 1 = 5 units.
QString padded(const QString& text, qsizetype width) {
    const qsizetype count = graphemeCount(text);
    if (count >= width) return text;
    QString out;
    out.reserve(text.size() + width - count);
    out += text;
    out.resize(text.size() + width - count, QLatin1Char(' '));
    return out;
}

std::optional<QString> formatDuration(double seconds) {
    // Whole units, the remainder dropped; beyond a million hours there is nothing sensible to show.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 3.6e9) return std::nullopt;
    // 7505.9 seconds become 7505, then 125 minutes, shown as "2h 5m"; 7200 gives "2h" because zero
    // minutes are left out, and 59 gives "0m".
    const qint64 minutes = qint64(seconds) / 60;
    // Two numbers of at most 20 characters, two units and a space.
    char buf[64];
    char* end = buf;
    auto put = [&](qint64 n, char unit) {
        end = std::to_chars(end, end + 20, n).ptr;
        *end++ = unit;
    };
    if (seconds < 3600) {
        put(minutes, 'm');
    } else {
        put(minutes / 60, 'h');
        if (minutes % 60 > 0) {
            *end++ = ' ';
            put(minutes % 60, 'm');
        }
    }
    return QString::fromLatin1(buf, end - buf);
}

QString formatByteCount(qint64 bytes) {
    const bool negative = bytes < 0;
    // Taken as a double because the lowest qint64 has no positive counterpart; the integer is
    // negated only below 1000.
    const double magnitude = std::fabs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        const qint64 n = negative ? -bytes : bytes;
        return sign + QString::number(n) + (n == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = magnitude / 1000;
    size_t unit = 0;
    char buf[32];
    // The rounded text decides whether to move up a unit, but the unrounded value is divided:
    // 1234567 bytes try "1234.6" kB, then settle on "1.2 MB".
    for (;;) {
        std::snprintf(buf, sizeof buf, "%.1f", value);
        // 999.95 kB shows as 1.0 MB, not as 1000.0 kB.
        if (std::strtod(buf, nullptr) < 1000 || unit + 1 == std::size(units)) break;
        value /= 1000;
        ++unit;
    }
    return sign + QString::fromLatin1(buf) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

namespace {

// The locale of dates and times as the C library would choose it: LC_ALL, LC_TIME, then LANG.
icu::Locale timeLocale() {
    QByteArray name;
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to an empty string counts as unset, and the next one is tried.
        if (v && *v) {
            name = v;
            break;
        }
    }
    // Drops the encoding and modifier, so "de_DE.UTF-8" becomes "de_DE". This precedes the test
    // for "C", so that "C.UTF-8" is recognised too.
    const qsizetype cut = name.indexOf('.') >= 0 ? name.indexOf('.') : name.indexOf('@');
    if (cut >= 0) name.truncate(cut);
    if (name.isEmpty() || name == "C" || name == "POSIX") name = "en_US_POSIX";
    return icu::Locale(name.constData());
}

} // namespace

QString formatDateTime(const QDateTime& date) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, timeLocale()));
    if (!format) return date.toUTC().toString(Qt::ISODate);
    icu::UnicodeString out;
    // UDate counts milliseconds since the Unix epoch, the same scale as Qt's value.
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString episodeCode(qint64 season, qint64 episode) {
    char buf[64];
    // Two digits are a minimum, not a limit: season 1, episode 100 gives "S01E100". Two 64-bit
    // numbers of 20 characters, both letters and the terminator take 43 bytes of the buffer.
    std::snprintf(buf, sizeof buf, "S%02lldE%02lld", static_cast<long long>(season),
                  static_cast<long long>(episode));
    return QString::fromLatin1(buf);
}
