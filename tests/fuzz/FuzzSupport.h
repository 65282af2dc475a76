/*
 * Derives broken and edge-case inputs from a few starting files and keeps score of how the code
 * under test copes with them. A target loads its corpus with seeds(), passes each seed through
 * Mutator::mutate and reports to a Tally, whose finish() gives the exit code. Inside the mutator,
 * once() either edits raw bytes or hands over to jsonTweak(), which finds tokens with scan() and
 * rewrites one of them. The random choices share one generator, so a run repeats only while the
 * seed, the corpus and the order of calls stay the same.
 */
#pragma once

// Shared by the fuzz targets and the records' round-trip test: a seeded mutator of JSON-shaped
// inputs, the corpus of starting inputs on disk, and field-by-field comparison of the records that have no
// equality of their own.

#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

namespace fuzz {

// Byte-level and JSON-aware mutations, deterministic for a seed.
class Mutator {
public:
    explicit Mutator(uint64_t seed) : m_rng(seed) {}

    // One to four stacked mutations of `input`; `corpus` gives material to splice in.
    QByteArray mutate(QByteArray input, const QList<QByteArray>& corpus) {
        // below(4) is 0 to 3, so there are 1 to 4 rounds. Each round works on the result of the
        // one before, so a later round may meet text that is no longer JSON.
        const int rounds = 1 + below(4);
        for (int i = 0; i < rounds; ++i)
            input = once(std::move(input), corpus);
        return input;
    }

    // Gives 0 to n - 1, or 0 for an empty range without drawing a number, so a caller that indexes
    // with the result must rule out an empty container itself. The standard fixes the output of
    // mt19937_64, and a plain remainder keeps the choice the same across standard libraries, which
    // uniform_int_distribution does not promise.
    qsizetype below(qsizetype n) { return n <= 0 ? 0 : qsizetype(m_rng() % uint64_t(n)); }
    uint64_t next() { return m_rng(); }

private:
    // A token of the input: a string (quotes included), a number or a literal.
    struct Span {
        // Half-open byte offsets, so end - begin is the length. The span of a bracket runs through
        // its closing bracket and therefore overlaps the spans of its contents.
        qsizetype begin;
        qsizetype end;
        char kind; // 's' string, 'n' number, 'l' literal, '{', '['
    };

    // Looks for tokens without parsing, so broken JSON still yields some. Spans are ordered by
    // where they begin: {"a":1} gives the object at 0 to 7, the string at 1 to 4 and the number at
    // 5 to 6.
    static QList<Span> scan(const QByteArray& s) {
        QList<Span> out;
        for (qsizetype i = 0; i < s.size();) {
            const char c = s[i];
            if (c == '"') {
                qsizetype j = i + 1;
                // A backslash takes the next byte with it, so an escaped quote does not end the
                // string. In an unterminated string j can pass the end of the text, which is why
                // the span's end is clamped below.
                while (j < s.size() && s[j] != '"')
                    j += s[j] == '\\' ? 2 : 1;
                out.append({i, std::min(j + 1, s.size()), 's'});
                i = j + 1;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                qsizetype j = i + 1;
                while (j < s.size() &&
                       std::string_view("0123456789.eE+-").find(s[j]) != std::string_view::npos)
                    ++j;
                out.append({i, j, 'n'});
                i = j;
            } else if (c == 't' || c == 'f' || c == 'n') {
                qsizetype j = i;
                while (j < s.size() && s[j] >= 'a' && s[j] <= 'z')
                    ++j;
                out.append({i, j, 'l'});
                i = j;
            } else if (c == '{' || c == '[') {
                out.append({i, closing(s, i), c});
                // Steps over the bracket alone, so that the contents get spans of their own.
                ++i;
            } else {
                ++i;
            }
        }
        return out;
    }

    // One past the bracket that closes the one at `at` (or the end).
    static qsizetype closing(const QByteArray& s, qsizetype at) {
        // Both kinds of bracket share one depth count, so [1} counts as closed. Strings are
        // skipped, which keeps a bracket inside quotes from changing the depth.
        int depth = 0;
        for (qsizetype i = at; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') {
                ++i;
                while (i < s.size() && s[i] != '"')
                    i += s[i] == '\\' ? 2 : 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return s.size();
    }

    QByteArray pick(std::initializer_list<const char*> texts) {
        const qsizetype n = qsizetype(texts.size());
        return QByteArray(*(texts.begin() + below(n)));
    }

    QByteArray interestingValue() {
        // Each text is a replacement for a whole token, with its own quotes where it is a string.
        // Among them are integers on either side of the signed 64-bit limits, exponents beyond the
        // range of a double, unpaired surrogates and a byte that is not valid UTF-8.
        return pick({"0",
                     "-1",
                     "1.5",
                     "-0",
                     "1e308",
                     "1e400",
                     "-1e400",
                     "9223372036854775807",
                     "9223372036854775808",
                     "-9223372036854775809",
                     "18446744073709551616",
                     "2.0",
                     "1E2",
                     "253402300800",
                     "253402300799",
                     "-62135596801",
                     "1e13",
                     "4e12",
                     "null",
                     "true",
                     "false",
                     "[]",
                     "{}",
                     "\"\"",
                     "\"x\"",
                     "\"9999-12-31T23:59:59-23:59\"",
                     "\"0000-01-01T00:00:00+23:59\"",
                     "\"0000-12-31T23:00:00-01:00\"",
                     "\"9999-12-31T23:59:59Z\"",
                     "\"2024-02-30T00:00:00Z\"",
                     "\"2024-01-01T00:00:00.5Z\"",
                     "\"2024-01-01\"",
                     "\"170 min\"",
                     "\"https://a.example/w?v=1 2\"",
                     "\"https://a.example/%zz\"",
                     "\"\\ud800\"",
                     "\"\\udc00x\"",
                     "\"\\u0000\"",
                     "\"\\ud83d\\ude00\"",
                     "\"movie\"",
                     "\"show\"",
                     "\"series\"",
                     "\"plex\"",
                     "\"matched\"",
                     "\"\xff\"",
                     "\"\xc3\xa9\"",
                     "\"http://[::1\"",
                     "\"nan\"",
                     "\"inf\"",
                     "\"AAAA\"",
                     "\"A===\""});
    }

    QByteArray once(QByteArray s, const QList<QByteArray>& corpus) {
        // Results 0 to 4 edit bytes and 5 to 10 reach jsonTweak, so about six mutations in eleven
        // work on tokens.
        switch (below(11)) {
        case 0: // flip a bit
            if (!s.isEmpty()) {
                const qsizetype at = below(s.size());
                s[at] = char(s[at] ^ (1 << below(8)));
            }
            return s;
        case 1: { // insert a byte
            static const char bytes[] = "\"{}[],:\\0-.eE9 \x7f\x80\xff\n";
            // Half of the time the byte comes from the list, where sizeof bytes - 1 leaves out the
            // terminating zero; otherwise it is the low eight bits of a random number.
            const char c = below(2) ? bytes[below(sizeof bytes - 1)] : char(next());
            s.insert(below(s.size() + 1), c);
            return s;
        }
        case 2: // delete a byte, or a run
            if (!s.isEmpty()) {
                const qsizetype at = below(s.size());
                // Three times in four a single byte goes, otherwise 1 to 16. A run longer than
                // what is left simply ends with the input.
                s.remove(at, 1 + (below(4) == 0 ? below(16) : 0));
            }
            return s;
        case 3: { // splice a piece of another input
            if (corpus.isEmpty()) return s;
            const QByteArray& other = corpus[below(corpus.size())];
            if (other.isEmpty()) return s;
            const qsizetype from = below(other.size());
            const QByteArray piece = other.mid(from, 1 + below(64));
            const qsizetype at = below(s.size() + 1);
            // A piece of up to 64 bytes replaces 0 to 63 bytes, so the input can grow or shrink.
            // mid() past the end gives nothing.
            s = s.left(at) + piece + s.mid(at + below(64));
            return s;
        }
        case 4: { // repeat a run
            if (s.isEmpty()) return s;
            const qsizetype at = below(s.size());
            const QByteArray run = s.mid(at, 1 + below(32));
            s.insert(at, run);
            return s;
        }
        default:
            return jsonTweak(std::move(s));
        }
    }

    QByteArray jsonTweak(QByteArray s) {
        const QList<Span> spans = scan(s);
        if (spans.isEmpty()) return s;
        // Object keys are strings too and can be picked like values, so the result need not be
        // valid JSON.
        const Span t = spans[below(spans.size())];
        switch (below(6)) {
        case 0: // a number for a string, or a string for a number
            if (t.kind == 's')
                return s.left(t.begin) + QByteArray::number(qint64(next() % 100000)) + s.mid(t.end);
            if (t.kind == 'n')
                return s.left(t.begin) + '"' + s.mid(t.begin, t.end - t.begin) + '"' + s.mid(t.end);
            return s.left(t.begin) + interestingValue() + s.mid(t.end);
        case 1: { // drop a key with its value
            // Takes one neighbouring comma along so that the rest can stay valid. In
            // {"a":1,"b":2}, dropping "a" also removes the comma after its value and leaves
            // {"b":2}; dropping "b" finds no comma after it, removes the one before and leaves
            // {"a":1}.
            if (t.kind != 's') return s;
            qsizetype colon = t.end;
            while (colon < s.size() && s[colon] == ' ')
                ++colon;
            if (colon >= s.size() || s[colon] != ':') return s;
            qsizetype value = colon + 1;
            while (value < s.size() && s[value] == ' ')
                ++value;
            qsizetype end = value;
            if (value < s.size() && (s[value] == '{' || s[value] == '[')) {
                end = closing(s, value);
            } else {
                // If no token starts at the value, end stays where the value begins and only the
                // key and its colon are removed.
                for (const Span& v : spans)
                    if (v.begin == value) end = v.end;
            }
            if (end < s.size() && s[end] == ',')
                ++end;
            else if (t.begin > 0 && s[t.begin - 1] == ',')
                return s.left(t.begin - 1) + s.mid(end);
            return s.left(t.begin) + s.mid(end);
        }
        case 2: // an edge value in place of any token
            return s.left(t.begin) + interestingValue() + s.mid(t.end);
        case 3: // null in place of a value
            return s.left(t.begin) + "null" + s.mid(t.end);
        case 4: { // a string's text changed: a character swapped, doubled or cut
            if (t.kind != 's' || t.end - t.begin < 3)
                return s.left(t.begin) + interestingValue() + s.mid(t.end);
            // The offset falls between the quotes: for a span of 4 bytes, below(2) picks the first
            // or second inner one. One byte is overwritten and the length stays the same, but a
            // backslash placed just before the closing quote makes the string run on.
            const qsizetype at = t.begin + 1 + below(t.end - t.begin - 2);
            static const char chars[] = " %:/-+T Z.\\0a";
            s[at] = chars[below(sizeof chars - 1)];
            return s;
        }
        default: { // duplicate an element of an array or object (or drop it)
            if (t.kind != '{' && t.kind != '[') return s;
            const QByteArray whole = s.mid(t.begin, t.end - t.begin);
            // The copy follows the original after a comma, so [{}] can become [{},{}]. The other
            // branch keeps the brackets and empties them.
            if (below(2)) return s.left(t.end) + ',' + whole + s.mid(t.end);
            return s.left(t.begin) + (t.kind == '{' ? "{}" : "[]") + s.mid(t.end);
        }
        }
    }

    std::mt19937_64 m_rng;
};

#ifdef VANTILE_FUZZ_SEEDS
// The files of tests/fuzz/seeds/<family>, in name order.
inline QList<std::pair<QString, QByteArray>> seeds(const QString& family) {
    QList<std::pair<QString, QByteArray>> out;
    const QDir dir(QStringLiteral(VANTILE_FUZZ_SEEDS "/") + family);
    // Name order matters because one mutator runs through the seeds in turn: a new or renamed file
    // changes the mutations of those after it. A file that cannot be opened is left out, and a
    // missing folder gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) out.append({name, file.readAll()});
    }
    return out;
}
#endif

// Counts inputs and failures; prints failures with the input that caused them.
class Tally {
public:
    explicit Tally(const char* target) : m_target(target) {}

    void input() { ++m_inputs; }
    void decoded() { ++m_decoded; }
    void fail(const char* what, const QByteArray& input) {
        // Failures past the twentieth are still counted, just not printed. The input is cut to 600
        // bytes and, being printed with %s, also ends at its first zero byte.
        if (++m_failures <= 20)
            std::fprintf(stderr, "%s: %s\n  input: %s\n", m_target, what,
                         input.left(600).toStdString().c_str());
    }
    int finish() const {
        std::printf("%s: %lld inputs, %lld decoded, %lld failures\n", m_target, m_inputs, m_decoded,
                    m_failures);
        // A run without inputs fails too, so an empty or missing seed folder cannot pass as
        // success. The decoded count is only printed.
        return m_failures == 0 && m_inputs > 0 ? 0 : 1;
    }

private:
    // Holds the pointer and not a copy, so the name must outlive the tally; a string literal does.
    const char* m_target;
    long long m_inputs = 0;
    long long m_decoded = 0;
    long long m_failures = 0;
};

// Equality of the records that have none of their own.
inline bool same(const LibraryDocument& a, const LibraryDocument& b) {
    // A field added to the record has to be added here as well, or its loss in a save would go
    // unnoticed.
    return a.entries == b.entries && a.lastScan == b.lastScan && a.scannedFolders == b.scannedFolders &&
           a.skippedFiles == b.skippedFiles;
}
inline bool same(const WatchState& a, const WatchState& b) {
    return a.watchedEpisodes == b.watchedEpisodes && a.watchedMovies == b.watchedMovies &&
           a.watchlist == b.watchlist && a.lastOpened == b.lastOpened && a.resume == b.resume;
}
inline bool same(const TagStore& a, const TagStore& b) {
    return a.tags == b.tags && a.assignments == b.assignments && a.pinned == b.pinned;
}
// Serves the types with an operator== of their own. For the three records above the plain
// overloads are the better match, so generic code can call same() on either sort.
template <class T> bool same(const T& a, const T& b) {
    return a == b;
}

} // namespace fuzz
