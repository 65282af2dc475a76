#include "models/IcuRegex.h"

#include "models/TextRules.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A read-only ICU view of the QString's own UTF-16 buffer.
icu::UnicodeString alias(const QString& text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

bool fits(const QString& text) {
    return text.size() <= std::numeric_limits<int32_t>::max();
}

// The first search from `from`; later ones go on from the previous match.
bool findFrom(icu::RegexMatcher& m, qsizetype from, bool first) {
    if (!first || from <= 0) return m.find();
    UErrorCode status = U_ZERO_ERROR;
    return m.find(int64_t(from), status) && U_SUCCESS(status);
}

} // namespace

namespace {

std::atomic<size_t> nextSerial{0};

using Matchers = std::vector<std::unique_ptr<icu::RegexMatcher>>;

// Set once the thread's matchers are gone (patterns of static storage outlive them).
thread_local bool matchersGone = false;

struct ThreadMatchers {
    Matchers list;
    ~ThreadMatchers() { matchersGone = true; }
};

// This thread's matchers, by pattern serial. A matcher never outlives its use in one call, so
// one per pattern and thread is enough. Nothing once the thread is ending.
Matchers* threadMatchers() {
    if (matchersGone) return nullptr;
    thread_local ThreadMatchers matchers;
    return &matchers.list;
}

} // namespace

// The thread's matcher of the pattern (or one of its own while the thread ends), set to one
// input for one operation.
class IcuRegex::Lease {
public:
    Lease(const IcuRegex& re, const icu::UnicodeString& input) {
        m_matcher = re.matcher();
        if (!m_matcher && re.m_pattern) {
            UErrorCode status = U_ZERO_ERROR;
            m_own.reset(re.m_pattern->matcher(status));
            if (U_FAILURE(status)) m_own.reset();
            m_matcher = m_own.get();
        }
        if (m_matcher) m_matcher->reset(input);
    }
    ~Lease() {
        // Drop the matcher's reference to the caller's text.
        static const icu::UnicodeString empty;
        if (m_matcher && !m_own) m_matcher->reset(empty);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    icu::RegexMatcher* get() const { return m_matcher; }

private:
    icu::RegexMatcher* m_matcher = nullptr;
    std::unique_ptr<icu::RegexMatcher> m_own;
};

std::optional<qint64> IcuRegex::Match::integer(int i) const {
    if (i < 0 || i >= groups.size() || !groups[i] || groups[i]->isEmpty()) return std::nullopt;
    return parseDecimal(*groups[i]);
}

IcuRegex::IcuRegex(const QString& pattern) : m_serial(nextSerial.fetch_add(1)) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_SUCCESS(status)) m_pattern = std::move(compiled);
}

IcuRegex::~IcuRegex() {
    // Matchers of other threads stay parked under this serial, which is never used again; a
    // matcher does not touch its pattern when it is destroyed.
    if (Matchers* matchers = threadMatchers(); matchers && m_serial < matchers->size())
        (*matchers)[m_serial].reset();
}

icu::RegexMatcher* IcuRegex::matcher() const {
    Matchers* matchers = threadMatchers();
    if (!m_pattern || !matchers) return nullptr;
    if (m_serial >= matchers->size()) matchers->resize(m_serial + 1);
    std::unique_ptr<icu::RegexMatcher>& slot = (*matchers)[m_serial];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(m_pattern->matcher(status));
        if (U_FAILURE(status)) slot.reset();
    }
    return slot.get();
}

IcuRegex::Match IcuRegex::capture(const icu::RegexMatcher& m, const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    Match match;
    match.start = m.start(status);
    match.end = m.end(status);
    const int32_t count = m.groupCount();
    match.groups.reserve(count + 1);
    for (int32_t g = 0; g <= count; ++g) {
        status = U_ZERO_ERROR;
        const int32_t s = m.start(g, status);
        const int32_t e = m.end(g, status);
        if (U_FAILURE(status) || s < 0)
            match.groups.append(std::nullopt);
        else
            match.groups.append(text.mid(s, e - s));
    }
    return match;
}

bool IcuRegex::contains(const QString& text, qsizetype from) const {
    if (!fits(text) || from > text.size()) return false;
    const icu::UnicodeString input = alias(text);
    Lease lease(*this, input);
    if (!lease.get()) return false;
    return findFrom(*lease.get(), from, true);
}

std::optional<IcuRegex::Match> IcuRegex::firstMatch(const QString& text, qsizetype from) const {
    if (!fits(text) || from > text.size()) return std::nullopt;
    const icu::UnicodeString input = alias(text);
    Lease lease(*this, input);
    if (!lease.get() || !findFrom(*lease.get(), from, true)) return std::nullopt;
    return capture(*lease.get(), text);
}

QList<IcuRegex::Match> IcuRegex::matches(const QString& text, qsizetype from) const {
    QList<Match> all;
    if (!fits(text) || from > text.size()) return all;
    const icu::UnicodeString input = alias(text);
    Lease lease(*this, input);
    if (!lease.get()) return all;
    for (bool first = true; findFrom(*lease.get(), from, first); first = false)
        all.append(capture(*lease.get(), text));
    return all;
}

QString IcuRegex::replaceAll(const QString& text, const QString& replacement, qsizetype from) const {
    if (!fits(text) || from > text.size()) return text;
    const icu::UnicodeString input = alias(text);
    Lease lease(*this, input);
    if (!lease.get()) return text;
    icu::RegexMatcher& m = *lease.get();
    QString out;
    qsizetype copied = 0;
    UErrorCode status = U_ZERO_ERROR;
    for (bool first = true; findFrom(m, from, first); first = false) {
        const int32_t s = m.start(status);
        const int32_t e = m.end(status);
        if (U_FAILURE(status)) break;
        out.append(QStringView(text).mid(copied, s - copied));
        out.append(replacement);
        copied = e;
    }
    if (copied == 0 && out.isEmpty()) return text;
    out.append(QStringView(text).mid(copied));
    return out;
}
