#include "cli/Summaries.h"

#include "models/JsonRead.h"

#include <cstring>

namespace json {

// The readers below keep a title's printed facts and check every other value as strictly as
// the records' own readers do (same keys, same types, same required keys), dropping it once
// checked: a file that the full decode refuses is refused here too.
namespace {

// A string value's text, taken in place when it holds no escape (the parser has checked its
// bytes already); only escaped text is unescaped, and so checked, into the parser's buffer.
std::string_view stringOf(Value& v) {
    const std::string_view token = v.raw_json_token();
    if (!token.empty() && token.front() == '"') {
        const char* const begin = token.data() + 1;
        const char* const end = token.data() + token.size();
        const void* quote = std::memchr(begin, '"', size_t(end - begin));
        if (quote) {
            const size_t length = size_t(static_cast<const char*>(quote) - begin);
            if (!std::memchr(begin, '\\', length)) {
                const simdjson::ondemand::raw_json_string consumed = v.get_raw_json_string();
                (void)consumed;
                return std::string_view(begin, length);
            }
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
    if (isNull(v)) return std::nullopt;
    return dateOf(v);
}

void checkOptionalString(Value& v) {
    if (!isNull(v)) checkString(v);
}

void checkOptionalInt(Value& v) {
    if (!isNull(v)) readInt(v);
}

void checkOptionalDouble(Value& v) {
    if (!isNull(v)) readDouble(v);
}

void checkStrings(Value& v) {
    for (auto element : v.get_array()) {
        Value item = element.value();
        checkString(item);
    }
}

std::optional<QString> optionalString(Value& v) {
    if (isNull(v)) return std::nullopt;
    return textOf(v);
}

// One guide entry; its season, number and air date.
TitleSummary::Episode readEpisode(Value& v) {
    TitleSummary::Episode e;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "season") {
            e.season = readInt(x);
            seen.see(0);
        } else if (k == "number") {
            e.number = readInt(x);
            seen.see(1);
        } else if (k == "title") {
            checkString(x);
            seen.see(2);
        } else if (k == "overview") {
            checkString(x);
            seen.see(3);
        } else if (k == "thumbnail") {
            checkOptionalString(x);
        } else if (k == "airDate") {
            e.airDate = optionalDate(x);
        } else if (k == "rating") {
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
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "path") {
            checkString(x);
            seen.see(0);
        } else if (k == "filename") {
            checkString(x);
            seen.see(1);
        } else if (k == "sizeBytes") {
            f.sizeBytes = readInt(x);
            seen.see(2);
        } else if (k == "season" || k == "episode" || k == "episodeEnd") {
            checkOptionalInt(x);
        } else if (k == "plexRatingKey" || k == "serverPath") {
            checkOptionalString(x);
        } else if (k == "durationSeconds") {
            f.durationSeconds = isNull(x) ? std::nullopt : std::optional(readDouble(x));
        }
    }
    seen.check(3);
    return f;
}

TitleSummary readTitle(Value& v) {
    TitleSummary t;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "id") {
            t.id = textOf(x);
            seen.see(0);
        } else if (k == "kind") {
            t.kind = readEnum<MediaKind>(x);
            seen.see(1);
        } else if (k == "parsedTitle") {
            t.parsedTitle = textOf(x);
            seen.see(2);
        } else if (k == "parsedYear" || k == "voteCount") {
            checkOptionalInt(x);
        } else if (k == "plexLibrary" || k == "metaID" || k == "poster" || k == "backdrop" || k == "logo" ||
                   k == "runtime") {
            checkOptionalString(x);
        } else if (k == "title") {
            t.title = textOf(x);
            seen.see(3);
        } else if (k == "year") {
            t.year = optionalString(x);
        } else if (k == "overview") {
            checkString(x);
            seen.see(4);
        } else if (k == "genres") {
            checkStrings(x);
            seen.see(5);
        } else if (k == "rating") {
            checkOptionalDouble(x);
        } else if (k == "cast") {
            checkStrings(x);
            seen.see(6);
        } else if (k == "trailerURL") {
            if (!isNull(x) && !isRecordURL(textOf(x))) fail("not a URL");
        } else if (k == "episodes") {
            t.episodes.clear();
            for (auto element : x.get_array()) {
                Value item = element.value();
                TitleSummary::Episode e = readEpisode(item);
                // Season 0 and below never count: the watch queries and the episode count skip them.
                if (e.season >= 1) t.episodes.append(std::move(e));
            }
            seen.see(7);
        } else if (k == "files") {
            t.fileSizes.clear();
            t.firstFileDuration.reset();
            for (auto element : x.get_array()) {
                Value item = element.value();
                const FileFacts f = readFile(item);
                if (t.fileSizes.isEmpty()) t.firstFileDuration = f.durationSeconds;
                t.fileSizes.append(f.sizeBytes);
            }
            seen.see(8);
        } else if (k == "matchState") {
            readEnum<MatchState>(x);
            seen.see(9);
        } else if (k == "addedAt") {
            dateOf(x);
            seen.see(10);
        }
    }
    seen.check(11);
    if (t.kind != MediaKind::Show) t.episodes.clear();
    t.episodes.squeeze();
    return t;
}

LibrarySummary readLibrary(Value& v) {
    LibrarySummary d;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "entries") {
            d.entries.clear();
            for (auto element : x.get_array()) {
                Value item = element.value();
                d.entries.append(readTitle(item));
            }
            seen.see(0);
        } else if (k == "lastScan") {
            d.lastScan = optionalDate(x);
        } else if (k == "scannedFolders") {
            checkStrings(x);
            seen.see(1);
        } else if (k == "skippedFiles") {
            checkStrings(x);
            seen.see(2);
        }
    }
    seen.check(3);
    return d;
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

std::optional<LibrarySummary> readLibrarySummary(const char* data, size_t size, size_t readable) {
    // One parser for the process, never freed: the tool reads one library and exits, and giving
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
        LibrarySummary out = json::readLibrary(root);
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            return std::nullopt; // trailing content
        return out;
    } catch (const simdjson::simdjson_error&) {
        return std::nullopt;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<LibrarySummary> readLibrarySummary(const QByteArray& bytes) {
    return readLibrarySummary(bytes.constData(), size_t(bytes.size()), size_t(bytes.capacity()));
}
