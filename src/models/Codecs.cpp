/*
 * Converts the persisted library, watch, wishlist and tag records to and from JSON. Each record
 * has a read that walks the object's fields and a write that emits the same keys, and larger
 * records call the codecs of the records inside them. Required fields are ticked off by bit number
 * while reading and checked once the object has ended. The two templates at the end are the way in
 * for callers, and are instantiated here for a fixed list of types.
 */
#include "models/Codecs.h"

namespace json {

namespace {

// Reads a field's value into an optional member.
template <class T> void opt(std::optional<T>& member, Value& v, const Reader& r) {
    // Runs only when the key is present; a missing key leaves the member at its default.
    member = readOptional<T>(v, r);
}

// Reads a required field's value and notes that it was present.
template <class T> void req(T& member, Value& v, const Reader& r, Required& seen, unsigned bit) {
    // The bit is noted only after the value has been read. Within one record the bits run from 0
    // without gaps, and the number of required fields goes to check() after the loop.
    member = Codec<T>::read(v, r);
    seen.see(bit);
}

} // namespace

// Reads a file reference. Path, filename and size are required; the episode numbers, server
// details and duration may be missing.
MediaFileRef Codec<MediaFileRef>::read(Value& v, const Reader& r) {
    MediaFileRef f;
    Required seen;
    // Fields are matched by name as they come, so their order in the JSON doesn't matter, and a
    // key that matches no branch is passed over. The other record readers work the same way.
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "path")
            req(f.path, x, r, seen, 0);
        else if (k == "filename")
            req(f.filename, x, r, seen, 1);
        else if (k == "sizeBytes")
            req(f.sizeBytes, x, r, seen, 2);
        else if (k == "season")
            opt(f.season, x, r);
        else if (k == "episode")
            opt(f.episode, x, r);
        else if (k == "episodeEnd")
            opt(f.episodeEnd, x, r);
        else if (k == "plexRatingKey")
            opt(f.plexRatingKey, x, r);
        else if (k == "serverPath")
            opt(f.serverPath, x, r);
        else if (k == "durationSeconds")
            opt(f.durationSeconds, x, r);
    }
    seen.check(3);
    // The name is mostly the end of the path: one block holds both.
    const std::string_view path = f.path.utf8(), name = f.filename.utf8();
    // Lengths are in UTF-8 bytes. For the path "/films/a.mkv" (12) and the name "a.mkv" (5), the
    // name becomes the path's suffix from offset 7. A name that is empty, as long as the path or
    // not at its end keeps its own storage; the text is the same either way.
    if (!name.empty() && path.size() > name.size() && path.ends_with(name))
        f.filename = f.path.suffix(qsizetype(path.size() - name.size()));
    return f;
}

// The keys must stay spelled as in read(). A renamed required key would make the record fail its
// own check when it is loaded again.
void Codec<MediaFileRef>::write(JsonWriter& w, const MediaFileRef& f) {
    w.beginObject();
    w.field("path", f.path);
    w.field("filename", f.filename);
    w.field("sizeBytes", f.sizeBytes);
    w.field("season", f.season);
    w.field("episode", f.episode);
    w.field("episodeEnd", f.episodeEnd);
    w.field("plexRatingKey", f.plexRatingKey);
    w.field("serverPath", f.serverPath);
    w.field("durationSeconds", f.durationSeconds);
    w.endObject();
}

// Reads one episode of a show. Season, number, title and overview must be present, while
// thumbnail, air date and rating may be missing.
EpisodeInfo Codec<EpisodeInfo>::read(Value& v, const Reader& r) {
    EpisodeInfo e;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "season")
            req(e.season, x, r, seen, 0);
        else if (k == "number")
            req(e.number, x, r, seen, 1);
        else if (k == "title")
            req(e.title, x, r, seen, 2);
        else if (k == "overview")
            req(e.overview, x, r, seen, 3);
        else if (k == "thumbnail")
            opt(e.thumbnail, x, r);
        else if (k == "airDate")
            opt(e.airDate, x, r);
        else if (k == "rating")
            opt(e.rating, x, r);
    }
    // Covers bits 0 to 3, the four required fields above.
    seen.check(4);
    return e;
}

void Codec<EpisodeInfo>::write(JsonWriter& w, const EpisodeInfo& e) {
    w.beginObject();
    w.field("season", e.season);
    w.field("number", e.number);
    w.field("title", e.title);
    w.field("overview", e.overview);
    w.field("thumbnail", e.thumbnail);
    w.field("airDate", e.airDate);
    w.field("rating", e.rating);
    w.endObject();
}

namespace {

// Reads a string and refuses it when isRecordURL does, so an address that is not accepted stops
// the read instead of entering the record. The writer applies the same test before it emits one.
QString readURL(Value& v) {
    QString text = readString(v);
    if (!isRecordURL(text)) fail("not a URL");
    return text;
}

} // namespace

// Reads one library entry with its nested episodes and files, whose own required fields are
// checked by their codecs.
MediaEntry Codec<MediaEntry>::read(Value& v, const Reader& r) {
    MediaEntry e;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        // Most branches go through req or opt. The trailer address is the exception: null is
        // tested first and clears it, and any other value must pass the check in readURL.
        if (k == "id")
            req(e.id, x, r, seen, 0);
        else if (k == "kind")
            req(e.kind, x, r, seen, 1);
        else if (k == "parsedTitle")
            req(e.parsedTitle, x, r, seen, 2);
        else if (k == "parsedYear")
            opt(e.parsedYear, x, r);
        else if (k == "plexLibrary")
            opt(e.plexLibrary, x, r);
        else if (k == "metaID")
            opt(e.metaID, x, r);
        else if (k == "title")
            req(e.title, x, r, seen, 3);
        else if (k == "year")
            opt(e.year, x, r);
        else if (k == "overview")
            req(e.overview, x, r, seen, 4);
        else if (k == "genres")
            req(e.genres, x, r, seen, 5);
        else if (k == "rating")
            opt(e.rating, x, r);
        else if (k == "voteCount")
            opt(e.voteCount, x, r);
        else if (k == "poster")
            opt(e.poster, x, r);
        else if (k == "backdrop")
            opt(e.backdrop, x, r);
        else if (k == "logo")
            opt(e.logo, x, r);
        else if (k == "cast")
            req(e.cast, x, r, seen, 6);
        else if (k == "runtime")
            opt(e.runtime, x, r);
        else if (k == "trailerURL")
            e.trailerURL = isNull(x) ? std::nullopt : std::optional(readURL(x));
        else if (k == "episodes")
            req(e.episodes, x, r, seen, 7);
        else if (k == "files")
            req(e.files, x, r, seen, 8);
        else if (k == "matchState")
            req(e.matchState, x, r, seen, 9);
        else if (k == "addedAt")
            req(e.addedAt, x, r, seen, 10);
    }
    // Eleven required fields, bits 0 to 10. A new required field takes bit 11 and raises this to
    // 12, and files saved without its key are then refused. A new optional field needs neither and
    // keeps older files readable.
    seen.check(11);
    return e;
}

// Writes the entry so that read() accepts it again; all eleven required keys are written whatever
// their values.
void Codec<MediaEntry>::write(JsonWriter& w, const MediaEntry& e) {
    w.beginObject();
    w.field("id", e.id);
    // Enums, lists, sets and maps are written in two steps, the key and then the value through its
    // codec. The two calls belong together, since a key with no value after it would break the
    // JSON.
    w.key("kind");
    Codec<MediaKind>::write(w, e.kind);
    w.field("parsedTitle", e.parsedTitle);
    w.field("parsedYear", e.parsedYear);
    w.field("plexLibrary", e.plexLibrary);
    w.field("metaID", e.metaID);
    w.field("title", e.title);
    w.field("year", e.year);
    w.field("overview", e.overview);
    w.key("genres");
    Codec<QStringList>::write(w, e.genres);
    w.field("rating", e.rating);
    w.field("voteCount", e.voteCount);
    w.field("poster", e.poster);
    w.field("backdrop", e.backdrop);
    w.field("logo", e.logo);
    w.key("cast");
    Codec<QStringList>::write(w, e.cast);
    w.field("runtime", e.runtime);
    // An address the reader would refuse is left out rather than making the file unreadable.
    if (e.trailerURL && isRecordURL(*e.trailerURL)) w.field("trailerURL", *e.trailerURL);
    w.key("episodes");
    Codec<QList<EpisodeInfo>>::write(w, e.episodes);
    w.key("files");
    Codec<QList<MediaFileRef>>::write(w, e.files);
    w.key("matchState");
    Codec<MatchState>::write(w, e.matchState);
    w.field("addedAt", e.addedAt);
    w.endObject();
}

// Reads the whole library. The entries and both lists must be present, even if empty; only the
// time of the last scan may be missing.
LibraryDocument Codec<LibraryDocument>::read(Value& v, const Reader& r) {
    LibraryDocument d;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "entries")
            req(d.entries, x, r, seen, 0);
        else if (k == "lastScan")
            opt(d.lastScan, x, r);
        else if (k == "scannedFolders")
            req(d.scannedFolders, x, r, seen, 1);
        else if (k == "skippedFiles")
            req(d.skippedFiles, x, r, seen, 2);
    }
    seen.check(3);
    return d;
}

void Codec<LibraryDocument>::write(JsonWriter& w, const LibraryDocument& d) {
    // A size estimate made before anything is written, to save repeated growth of the buffer: 500
    // entries reserve 512,000. It is no limit on the output.
    w.reserve(qsizetype(d.entries.size()) * 1024);
    w.beginObject();
    w.key("entries");
    Codec<QList<MediaEntry>>::write(w, d.entries);
    w.field("lastScan", d.lastScan);
    w.key("scannedFolders");
    Codec<QStringList>::write(w, d.scannedFolders);
    w.key("skippedFiles");
    Codec<QStringList>::write(w, d.skippedFiles);
    w.endObject();
}

// No field is required, so there is no presence check, and an empty object reads as an override
// that sets nothing.
FileOverride Codec<FileOverride>::read(Value& v, const Reader& r) {
    FileOverride o;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "title")
            opt(o.title, x, r);
        else if (k == "season")
            opt(o.season, x, r);
        else if (k == "episode")
            opt(o.episode, x, r);
    }
    return o;
}

// Only these three values are stored; which file an override belongs to is not part of the record.
void Codec<FileOverride>::write(JsonWriter& w, const FileOverride& o) {
    w.beginObject();
    w.field("title", o.title);
    w.field("season", o.season);
    w.field("episode", o.episode);
    w.endObject();
}

// Reads a wishlist item. Only the year and the poster may be missing.
WishlistItem Codec<WishlistItem>::read(Value& v, const Reader& r) {
    WishlistItem i;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "id")
            req(i.id, x, r, seen, 0);
        else if (k == "title")
            req(i.title, x, r, seen, 1);
        else if (k == "year")
            opt(i.year, x, r);
        else if (k == "kind")
            req(i.kind, x, r, seen, 2);
        else if (k == "poster")
            opt(i.poster, x, r);
        else if (k == "overview")
            req(i.overview, x, r, seen, 3);
        else if (k == "addedAt")
            req(i.addedAt, x, r, seen, 4);
        else if (k == "source")
            req(i.source, x, r, seen, 5);
    }
    // Bits 0 to 5: id, title, kind, overview, added date and source.
    seen.check(6);
    return i;
}

// Kind and source are enums, so each goes through its codec after its key; the other values are
// written directly.
void Codec<WishlistItem>::write(JsonWriter& w, const WishlistItem& i) {
    w.beginObject();
    w.field("id", i.id);
    w.field("title", i.title);
    w.field("year", i.year);
    w.key("kind");
    Codec<MediaKind>::write(w, i.kind);
    w.field("poster", i.poster);
    w.field("overview", i.overview);
    w.field("addedAt", i.addedAt);
    w.key("source");
    Codec<WishlistItem::Source>::write(w, i.source);
    w.endObject();
}

// Reads one playback position. It has no optional field: a mark that lacks any of the six keys is
// refused.
PlaybackMark Codec<PlaybackMark>::read(Value& v, const Reader& r) {
    PlaybackMark m;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "season")
            req(m.season, x, r, seen, 0);
        else if (k == "episode")
            req(m.episode, x, r, seen, 1);
        else if (k == "filePath")
            req(m.filePath, x, r, seen, 2);
        else if (k == "openedAt")
            req(m.openedAt, x, r, seen, 3);
        else if (k == "position")
            req(m.position, x, r, seen, 4);
        else if (k == "duration")
            req(m.duration, x, r, seen, 5);
    }
    seen.check(6);
    return m;
}

// Since the reader insists on all six keys, each is written unconditionally, including a position
// or duration of zero.
void Codec<PlaybackMark>::write(JsonWriter& w, const PlaybackMark& m) {
    w.beginObject();
    w.field("season", m.season);
    w.field("episode", m.episode);
    w.field("filePath", m.filePath);
    w.field("openedAt", m.openedAt);
    w.field("position", m.position);
    w.field("duration", m.duration);
    w.endObject();
}

// Reads the watch history. All five collections are required, so a file without "resume", for
// example, is refused rather than read as having no positions. The marks inside "resume" go
// through the PlaybackMark codec and its own check.
WatchState Codec<WatchState>::read(Value& v, const Reader& r) {
    WatchState s;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "watchedEpisodes")
            req(s.watchedEpisodes, x, r, seen, 0);
        else if (k == "watchedMovies")
            req(s.watchedMovies, x, r, seen, 1);
        else if (k == "watchlist")
            req(s.watchlist, x, r, seen, 2);
        else if (k == "lastOpened")
            req(s.lastOpened, x, r, seen, 3);
        else if (k == "resume")
            req(s.resume, x, r, seen, 4);
    }
    seen.check(5);
    return s;
}

void Codec<WatchState>::write(JsonWriter& w, const WatchState& s) {
    // Estimates 64 per watched episode and per last-opened entry, and 160 per resume mark, which
    // is a whole object. With 1,000 watched, 200 opened and 50 marks that is 76,800 + 8,000 =
    // 84,800. Watched movies and the watchlist are not counted; the buffer can still grow for
    // them.
    w.reserve(qsizetype(s.watchedEpisodes.size() + s.lastOpened.size()) * 64 +
              qsizetype(s.resume.size()) * 160);
    w.beginObject();
    w.key("watchedEpisodes");
    Codec<QSet<QString>>::write(w, s.watchedEpisodes);
    w.key("watchedMovies");
    Codec<QSet<QString>>::write(w, s.watchedMovies);
    w.key("watchlist");
    Codec<QSet<QString>>::write(w, s.watchlist);
    w.key("lastOpened");
    Codec<QHash<QString, QDateTime>>::write(w, s.lastOpened);
    w.key("resume");
    Codec<QHash<QString, PlaybackMark>>::write(w, s.resume);
    w.endObject();
}

// Reads a tag, which needs both its name and its colour id.
LibraryTag Codec<LibraryTag>::read(Value& v, const Reader& r) {
    LibraryTag t;
    Required seen;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "name")
            req(t.name, x, r, seen, 0);
        else if (k == "colorID")
            req(t.colorID, x, r, seen, 1);
    }
    seen.check(2);
    return t;
}

void Codec<LibraryTag>::write(JsonWriter& w, const LibraryTag& t) {
    w.beginObject();
    w.field("name", t.name);
    w.field("colorID", t.colorID);
    w.endObject();
}

// The three keys may be missing or null.
TagStore Codec<TagStore>::read(Value& v, const Reader& r) {
    // There is no presence check here, so an empty object gives an empty store. Null ends up as an
    // empty collection through value_or, just like a missing key.
    TagStore s;
    for (auto field : v.get_object()) {
        const std::string_view k = keyOf(field);
        Value x = field.value();
        if (k == "tags")
            s.tags = readOptional<QList<LibraryTag>>(x, r).value_or(QList<LibraryTag>{});
        else if (k == "assignments")
            s.assignments =
                readOptional<QHash<QString, QSet<QString>>>(x, r).value_or(QHash<QString, QSet<QString>>{});
        else if (k == "pinned")
            s.pinned = readOptional<QStringList>(x, r).value_or(QStringList{});
    }
    return s;
}

// Writes all three keys even when their collections are empty, although the reader would accept
// their absence.
void Codec<TagStore>::write(JsonWriter& w, const TagStore& s) {
    w.beginObject();
    w.key("tags");
    Codec<QList<LibraryTag>>::write(w, s.tags);
    w.key("assignments");
    Codec<QHash<QString, QSet<QString>>>::write(w, s.assignments);
    w.key("pinned");
    Codec<QStringList>::write(w, s.pinned);
    w.endObject();
}

} // namespace json

// The body is in this .cpp file, so other files can link only against the types instantiated in
// the list below.
template <class T> std::optional<T> decodeJson(const QByteArray& bytes, DateForm dates) {
    return json::decodeDocument<T>(bytes, dates);
}

// Counterpart of decodeJson. The caller chooses the date form on both sides, so what is written in
// one form has to be read back in a form that understands it.
template <class T> std::optional<QByteArray> encodeJson(const T& value, DateForm dates) {
    return json::encodeDocument<T>(value, dates);
}

// The documents and values that are decoded and encoded on their own.
#define VANTILE_JSON_DOCUMENT(...)                                                                           \
    template std::optional<__VA_ARGS__> decodeJson<__VA_ARGS__>(const QByteArray&, DateForm);                \
    template std::optional<QByteArray> encodeJson<__VA_ARGS__>(const __VA_ARGS__&, DateForm);

// Each line instantiates both the decoder and the encoder for one type. A type used with
// decodeJson or encodeJson in another file needs a line here, or the program won't link. The
// nested records are listed too, so that they can also be converted by themselves.
VANTILE_JSON_DOCUMENT(LibraryDocument)
VANTILE_JSON_DOCUMENT(WatchState)
VANTILE_JSON_DOCUMENT(TagStore)
VANTILE_JSON_DOCUMENT(MediaEntry)
VANTILE_JSON_DOCUMENT(MediaFileRef)
VANTILE_JSON_DOCUMENT(EpisodeInfo)
VANTILE_JSON_DOCUMENT(FileOverride)
VANTILE_JSON_DOCUMENT(WishlistItem)
VANTILE_JSON_DOCUMENT(PlaybackMark)
VANTILE_JSON_DOCUMENT(LibraryTag)
VANTILE_JSON_DOCUMENT(AttachmentMap)
VANTILE_JSON_DOCUMENT(OverrideMap)
VANTILE_JSON_DOCUMENT(ArtworkMap)
VANTILE_JSON_DOCUMENT(Wishlist)
