#include "cli/Summaries.h"

#include "models/Codecs.h"
#include "models/JsonRead.h"

#include <cstring>
#include <vector>

namespace json {

// The readers below keep a title's printed facts and check every other value as strictly as
// the records' own readers do (same keys, same types, same required keys), dropping it once
// checked: a file that the full decode refuses is refused here too.
namespace {

// A field's key, read in place unless it holds an escape (as the records' readers read it).
[[gnu::always_inline]] inline std::string_view
keyText(simdjson::simdjson_result<simdjson::ondemand::field>& field) {
    const char* raw = field.key().value().raw();
    const char* end = raw;
    while (*end != '"' && *end != '\\')
        ++end;
    if (*end == '"') return std::string_view(raw, size_t(end - raw));
    return field.unescaped_key();
}

// Key comparison the compiler keeps inline: the length first, then the bytes.
template <size_t N> [[gnu::always_inline]] inline bool is(std::string_view key, const char (&name)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// An integer as the records' reader takes it; a plain integer is read in one step.
[[gnu::always_inline]] inline qint64 intOf(Value& v) {
    int64_t n = 0;
    if (v.get_int64().get(n) == simdjson::SUCCESS) return n;
    return readInt(v);
}

// Null as the records' reader tells it: by the value's first character.
[[gnu::always_inline]] inline bool nullAt(Value& v) {
    const std::string_view token = v.raw_json_token();
    return !token.empty() && token.front() == 'n';
}

// A string value's text, taken in place when it holds no escape (the parser has checked its
// bytes already); only escaped text is unescaped, and so checked, into the parser's buffer.
std::string_view stringOf(Value& v) {
    // The token runs from the opening quote up to the next structural character, so a string
    // without escapes ends at the last quote of its token.
    std::string_view token = v.raw_json_token();
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\n' || token.back() == '\t' || token.back() == '\r'))
        token.remove_suffix(1);
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        const std::string_view text = token.substr(1, token.size() - 2);
        if (!std::memchr(text.data(), '\\', text.size())) {
            const simdjson::ondemand::raw_json_string consumed = v.get_raw_json_string();
            (void)consumed;
            return text;
        }
    }
    return v.get_string();
}

void checkString(Value& v) {
    (void)stringOf(v);
}

QString textOf(Value& v) {
    return toQString(stringOf(v));
}

QDateTime dateOf(Value& v) {
    auto d = parseIsoDate(stringOf(v));
    if (!d) fail("not an ISO-8601 date");
    return *d;
}

std::optional<QDateTime> optionalDate(Value& v) {
    if (nullAt(v)) return std::nullopt;
    return dateOf(v);
}

void checkOptionalString(Value& v) {
    if (!nullAt(v)) checkString(v);
}

void checkOptionalInt(Value& v) {
    if (!nullAt(v)) intOf(v);
}

void checkOptionalDouble(Value& v) {
    if (!nullAt(v)) readDouble(v);
}

void checkStrings(Value& v) {
    for (auto element : v.get_array()) {
        Value item = element.value();
        checkString(item);
    }
}

std::optional<QString> optionalString(Value& v) {
    if (nullAt(v)) return std::nullopt;
    return textOf(v);
}

// One guide entry; its season, number and air date.
TitleSummary::Episode readEpisode(Value& v) {
    TitleSummary::Episode e;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyText(field);
        Value x = field.value();
        if (is(k, "season")) {
            e.season = intOf(x);
            seen.see(0);
        } else if (is(k, "number")) {
            e.number = intOf(x);
            seen.see(1);
        } else if (is(k, "title")) {
            checkString(x);
            seen.see(2);
        } else if (is(k, "overview")) {
            checkString(x);
            seen.see(3);
        } else if (is(k, "thumbnail")) {
            checkOptionalString(x);
        } else if (is(k, "airDate")) {
            e.airDate = optionalDate(x);
        } else if (is(k, "rating")) {
            checkOptionalDouble(x);
        }
    }
    seen.check(4);
    return e;
}

struct FileFacts {
    qint64 sizeBytes = 0;
    std::optional<double> durationSeconds;
};

FileFacts readFile(Value& v) {
    FileFacts f;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyText(field);
        Value x = field.value();
        if (is(k, "path")) {
            checkString(x);
            seen.see(0);
        } else if (is(k, "filename")) {
            checkString(x);
            seen.see(1);
        } else if (is(k, "sizeBytes")) {
            f.sizeBytes = intOf(x);
            seen.see(2);
        } else if (is(k, "season") || is(k, "episode") || is(k, "episodeEnd")) {
            checkOptionalInt(x);
        } else if (is(k, "plexRatingKey") || is(k, "serverPath")) {
            checkOptionalString(x);
        } else if (is(k, "durationSeconds")) {
            f.durationSeconds = nullAt(x) ? std::nullopt : std::optional(readDouble(x));
        }
    }
    seen.check(3);
    return f;
}

TitleSummary readTitle(Value& v) {
    TitleSummary t;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyText(field);
        Value x = field.value();
        if (is(k, "id")) {
            t.id = textOf(x);
            seen.see(0);
        } else if (is(k, "kind")) {
            t.kind = readEnum<MediaKind>(x);
            seen.see(1);
        } else if (is(k, "parsedTitle")) {
            t.parsedTitle = textOf(x);
            seen.see(2);
        } else if (is(k, "parsedYear") || is(k, "voteCount")) {
            checkOptionalInt(x);
        } else if (is(k, "plexLibrary") || is(k, "metaID") || is(k, "poster") || is(k, "backdrop") ||
                   is(k, "logo") || is(k, "runtime")) {
            checkOptionalString(x);
        } else if (is(k, "title")) {
            t.title = textOf(x);
            seen.see(3);
        } else if (is(k, "year")) {
            t.year = optionalString(x);
        } else if (is(k, "overview")) {
            checkString(x);
            seen.see(4);
        } else if (is(k, "genres")) {
            checkStrings(x);
            seen.see(5);
        } else if (is(k, "rating")) {
            checkOptionalDouble(x);
        } else if (is(k, "cast")) {
            checkStrings(x);
            seen.see(6);
        } else if (is(k, "trailerURL")) {
            if (!nullAt(x) && !isRecordURL(textOf(x))) fail("not a URL");
        } else if (is(k, "episodes")) {
            // Gathered first, so that the list is made once at its size.
            static std::vector<TitleSummary::Episode> gathered;
            gathered.clear();
            for (auto element : x.get_array()) {
                Value item = element.value();
                TitleSummary::Episode e = readEpisode(item);
                // Season 0 and below never count: the watch queries and the episode count skip them.
                if (e.season >= 1) gathered.push_back(std::move(e));
            }
            t.episodes = QList<TitleSummary::Episode>(gathered.begin(), gathered.end());
            seen.see(7);
        } else if (is(k, "files")) {
            t.fileSizes.clear();
            t.firstFileDuration.reset();
            for (auto element : x.get_array()) {
                Value item = element.value();
                const FileFacts f = readFile(item);
                if (t.fileSizes.isEmpty()) t.firstFileDuration = f.durationSeconds;
                t.fileSizes.append(f.sizeBytes);
            }
            seen.see(8);
        } else if (is(k, "matchState")) {
            readEnum<MatchState>(x);
            seen.see(9);
        } else if (is(k, "addedAt")) {
            dateOf(x);
            seen.see(10);
        }
    }
    seen.check(11);
    if (t.kind != MediaKind::Show) t.episodes.clear();
    return t;
}

LibrarySummary readLibrary(Value& v) {
    LibrarySummary d;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyText(field);
        Value x = field.value();
        if (is(k, "entries")) {
            d.entries.clear();
            for (auto element : x.get_array()) {
                Value item = element.value();
                d.entries.append(readTitle(item));
            }
            seen.see(0);
        } else if (is(k, "lastScan")) {
            d.lastScan = optionalDate(x);
        } else if (is(k, "scannedFolders")) {
            checkStrings(x);
            seen.see(1);
        } else if (is(k, "skippedFiles")) {
            checkStrings(x);
            seen.see(2);
        }
    }
    seen.check(3);
    return d;
}

// The watch state without what the tool never reads, the watchlist and the last-opened times:
// those are checked and dropped.
WatchState readWatch(Value& v, const Reader& r) {
    WatchState s;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyText(field);
        Value x = field.value();
        if (is(k, "watchedEpisodes")) {
            s.watchedEpisodes = json::read<QSet<QString>>(x, r);
            seen.see(0);
        } else if (is(k, "watchedMovies")) {
            s.watchedMovies = json::read<QSet<QString>>(x, r);
            seen.see(1);
        } else if (is(k, "watchlist")) {
            checkStrings(x);
            seen.see(2);
        } else if (is(k, "lastOpened")) {
            for (auto opened : x.get_object()) {
                (void)keyText(opened);
                Value at = opened.value();
                dateOf(at);
            }
            seen.see(3);
        } else if (is(k, "resume")) {
            s.resume = json::read<QHash<QString, PlaybackMark>>(x, r);
            seen.see(4);
        }
    }
    seen.check(5);
    return s;
}

} // namespace

} // namespace json

MediaEntry TitleSummary::watchView() const {
    MediaEntry e;
    e.id = id;
    e.kind = kind;
    e.episodes.reserve(episodes.size());
    for (const Episode& s : episodes) {
        EpisodeInfo info;
        info.season = s.season;
        info.number = s.number;
        info.airDate = s.airDate;
        e.episodes.append(std::move(info));
    }
    return e;
}

TitleSummary TitleSummary::of(const MediaEntry& entry) {
    TitleSummary t;
    t.id = entry.id;
    t.kind = entry.kind;
    t.parsedTitle = entry.parsedTitle;
    t.title = entry.title;
    t.year = entry.year;
    if (entry.kind == MediaKind::Show)
        for (const EpisodeInfo& e : entry.episodes)
            if (e.season >= 1) t.episodes.append({e.season, e.number, e.airDate});
    for (const MediaFileRef& f : entry.files)
        t.fileSizes.append(f.sizeBytes);
    if (!entry.files.isEmpty()) t.firstFileDuration = entry.files.first().durationSeconds;
    return t;
}

LibrarySummary LibrarySummary::of(const LibraryDocument& document) {
    LibrarySummary s;
    s.entries.reserve(document.entries.size());
    for (const MediaEntry& e : document.entries)
        s.entries.append(TitleSummary::of(e));
    s.lastScan = document.lastScan;
    return s;
}

qint64 addFileBytes(qint64 total, qint64 bytes) {
    qint64 sum = 0;
    if (__builtin_add_overflow(total, bytes, &sum)) return bytes < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

namespace {

// Parses `size` bytes at `data` with `read`; nothing when any part does not read or something
// follows the document.
template <class Read>
auto parseWhole(const char* data, size_t size, size_t readable, Read&& read)
    -> std::optional<decltype(read(std::declval<json::Value&>()))> {
    // One parser for the process, never freed: the tool reads its files and exits, and giving
    // back the parser's large buffers would cost more than it saves.
    static simdjson::ondemand::parser* const parser = new simdjson::ondemand::parser;
    try {
        simdjson::padded_string padded;
        simdjson::padded_string_view view;
        if (readable >= size + simdjson::SIMDJSON_PADDING) {
            view = simdjson::padded_string_view(data, size, readable);
        } else {
            padded = simdjson::padded_string(data, size);
            view = padded;
        }
        simdjson::ondemand::document doc = parser->iterate(view);
        json::Value root = doc.get_value();
        auto out = read(root);
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            return std::nullopt; // trailing content
        return out;
    } catch (const simdjson::simdjson_error&) {
        return std::nullopt;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<LibrarySummary> readLibrarySummary(const char* data, size_t size, size_t readable) {
    return parseWhole(data, size, readable, [](json::Value& root) { return json::readLibrary(root); });
}

std::optional<LibrarySummary> readLibrarySummary(const QByteArray& bytes) {
    return readLibrarySummary(bytes.constData(), size_t(bytes.size()), size_t(bytes.capacity()));
}

std::optional<WatchState> readWatchFacts(const QByteArray& bytes) {
    return parseWhole(bytes.constData(), size_t(bytes.size()), size_t(bytes.capacity()),
                      [](json::Value& root) { return json::readWatch(root, json::Reader{}); });
}
