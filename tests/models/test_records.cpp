/*
 * Pins the JSON form of the library, watch, tag and wishlist records: exact bytes for small
 * values, round trips for full ones, and the inputs decodeJson must refuse or tolerate. The
 * builders supply fresh records, and encoded turns them into bytes that can be compared, decoded
 * or edited by text replacement and decoded again. Those replacements search for the exact text
 * bareMovie is written as, so a change to that record or to the key order has to be followed
 * there. Further tests cover ids, equality, hashing, enum text and palette colours.
 */
#include "models/Json.h"
#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Fixed to UTC so that expected values do not depend on the time zone of the machine running the
// tests.
QDateTime utc(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC);
}

// A failed encode is recorded and the test goes on with empty bytes, which are not valid JSON, so
// a decode that follows fails as well. ASSERT_TRUE cannot be used here because it needs a function
// that returns void.
QByteArray encoded(const auto& value, DateForm form = DateForm::iso8601) {
    auto bytes = encodeJson(value, form);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(QByteArray());
}

// Sets each optional field the tests know of to a value that is easy to damage: the size needs
// more than 32 bits, the filename holds a quote and a newline that must be escaped, and 1432.25 is
// exact in binary, so comparing it with == is sound.
MediaFileRef fullFile() {
    MediaFileRef f;
    f.path = QStringLiteral("https://plex.local:32400/library/parts/7/file.mkv");
    f.filename = QStringLiteral("Show S01E02-E03 \"Pilot\"\n.mkv");
    f.sizeBytes = 9'000'000'000LL;
    f.season = 1;
    f.episode = 2;
    f.episodeEnd = 3;
    f.plexRatingKey = QStringLiteral("7");
    f.serverPath = QStringLiteral("/data/Show/S01/ep2.mkv");
    f.durationSeconds = 1432.25;
    return f;
}

// One record that shows optional fields both present and absent: the first episode has a
// thumbnail, air date and rating, the second has none of them. The overview text mixes dashes,
// accents and a symbol to exercise UTF-8 in both directions.
MediaEntry fullShow() {
    MediaEntry e;
    e.id = QStringLiteral("show:the wisp");
    e.kind = MediaKind::Show;
    e.parsedTitle = QStringLiteral("The Wisp");
    e.parsedYear = 2002;
    e.plexLibrary = QStringLiteral("TV");
    e.metaID = QStringLiteral("tvmaze:179");
    e.title = QStringLiteral("The Wisp");
    e.year = QStringLiteral("2002");
    e.overview = QStringLiteral("Harbourtown — kilns, docks, schools. Ünïcödé ✓");
    e.genres = {QStringLiteral("Crime"), QStringLiteral("Drama")};
    e.rating = 9.3;
    e.voteCount = 312000;
    e.poster = QStringLiteral("https://img/p.jpg");
    e.backdrop = QStringLiteral("https://img/b.jpg");
    e.logo = QStringLiteral("https://img/l.png");
    e.cast = {QStringLiteral("Damian Roche")};
    e.runtime = QStringLiteral("60 min");
    e.trailerURL = QStringLiteral("https://www.youtube.com/watch?v=abc");
    EpisodeInfo ep{1,
                   1,
                   Utf8Text(QStringLiteral("The Tallow")),
                   Utf8Text(),
                   Utf8Text(QStringLiteral("https://img/e.jpg")),
                   utc(2002, 6, 2, 1, 0, 0),
                   8.1};
    e.episodes = {
        ep,
        EpisodeInfo{0, 3, Utf8Text(QStringLiteral("Special")), Utf8Text(QStringLiteral("x")), {}, {}, {}}};
    e.files = {fullFile()};
    e.matchState = MatchState::Manual;
    e.addedAt = utc(2024, 3, 5, 10, 20, 30);
    return e;
}

// The smallest entry the tests use. Everything else keeps its default, so the written form shows
// which keys appear even when nothing was set. The tests that edit JSON rely on its title and on
// its date being exactly midnight on 2024-01-01.
MediaEntry bareMovie() {
    MediaEntry e;
    e.id = QStringLiteral("movie:hark:1995");
    e.kind = MediaKind::Movie;
    e.parsedTitle = QStringLiteral("Hark");
    e.addedAt = utc(2024, 1, 1);
    return e;
}

} // namespace

TEST(RecordJson, EveryRecordRoundTrips) {
    const MediaEntry show = fullShow();
    EXPECT_EQ(decodeJson<MediaEntry>(encoded(show)), show);
    EXPECT_EQ(decodeJson<MediaEntry>(encoded(bareMovie())), bareMovie());
    EXPECT_EQ(decodeJson<MediaFileRef>(encoded(fullFile())), fullFile());

    // Documents, watch states and tag stores are compared field by field, each after an
    // ASSERT_TRUE, because dereferencing an empty optional would be undefined behaviour.
    LibraryDocument doc;
    doc.entries = {show, bareMovie()};
    doc.lastScan = utc(2025, 12, 31, 23, 59, 59);
    doc.scannedFolders = {QStringLiteral("/media/films")};
    doc.skippedFiles = {QStringLiteral("/media/films/sample.mkv")};
    auto back = decodeJson<LibraryDocument>(encoded(doc));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entries, doc.entries);
    EXPECT_EQ(back->lastScan, doc.lastScan);
    EXPECT_EQ(back->scannedFolders, doc.scannedFolders);
    EXPECT_EQ(back->skippedFiles, doc.skippedFiles);

    WatchState w;
    w.watchedEpisodes = {WatchState::episodeKey(show.id, 1, 1)};
    w.watchedMovies = {bareMovie().id};
    w.watchlist = {show.id};
    w.lastOpened.insert(fullFile().path, utc(2024, 5, 1, 12));
    // Pairs a fractional position with a whole duration, so both ways of writing a double are read
    // back: 61.5 and 1432.
    w.resume.insert(show.id, PlaybackMark{1, 2, fullFile().path, utc(2024, 5, 1, 12), 61.5, 1432});
    auto wback = decodeJson<WatchState>(encoded(w));
    ASSERT_TRUE(wback);
    EXPECT_EQ(wback->watchedEpisodes, w.watchedEpisodes);
    EXPECT_EQ(wback->watchedMovies, w.watchedMovies);
    EXPECT_EQ(wback->watchlist, w.watchlist);
    EXPECT_EQ(wback->lastOpened, w.lastOpened);
    EXPECT_EQ(wback->resume, w.resume);

    // The second override has no field set. It must come back as a present key with an empty
    // value, not vanish from the map.
    OverrideMap overrides{{QStringLiteral("movie:hark|Hark"), FileOverride{QStringLiteral("Cut"), 2, {}}},
                          {QStringLiteral("e|k"), FileOverride{}}};
    EXPECT_EQ(decodeJson<OverrideMap>(encoded(overrides)), overrides);
    AttachmentMap attachments{
        {QStringLiteral("show:x|1|2"), {QStringLiteral("/a.mkv"), QStringLiteral("/b.mkv")}}};
    EXPECT_EQ(decodeJson<AttachmentMap>(encoded(attachments)), attachments);
    ArtworkMap artwork{{QStringLiteral("movie:hark"), QStringLiteral("/home/u/hark.png")}};
    EXPECT_EQ(decodeJson<ArtworkMap>(encoded(artwork)), artwork);

    TagStore tags;
    tags.tags = {LibraryTag{QStringLiteral("Noir"), QStringLiteral("teal")}};
    tags.assignments.insert(show.id, {QStringLiteral("Noir")});
    tags.pinned = {QStringLiteral("Noir")};
    auto tback = decodeJson<TagStore>(encoded(tags));
    ASSERT_TRUE(tback);
    EXPECT_EQ(tback->tags, tags.tags);
    EXPECT_EQ(tback->assignments, tags.assignments);
    EXPECT_EQ(tback->pinned, tags.pinned);
}

// Compares whole byte strings, so key order and spacing are part of what is fixed. Unset optionals
// leave no key at all, whereas empty strings, lists and maps are still written, because the reader
// demands several of those keys.
TEST(RecordJson, WrittenFormIsCompactWithWholeSecondUtcDatesAndNoEmptyOptionals) {
    MediaEntry e = bareMovie();
    // The local time 12:20:30.999 at two hours east of UTC is written as 10:20:30Z: the offset is
    // applied and the milliseconds are dropped, not rounded up to 31.
    e.addedAt = QDateTime(QDate(2024, 3, 5), QTime(12, 20, 30, 999), QTimeZone(2 * 3600));
    EXPECT_EQ(encoded(e),
              QByteArray(R"({"id":"movie:hark:1995","kind":"movie","parsedTitle":"Hark","title":"",)"
                         R"("overview":"","genres":[],"cast":[],"episodes":[],"files":[],)"
                         R"("matchState":"unmatched","addedAt":"2024-03-05T10:20:30Z"})"));
    EXPECT_EQ(encoded(FileOverride{}), QByteArray("{}"));

    WatchState empty;
    EXPECT_EQ(encoded(empty), QByteArray(R"({"watchedEpisodes":[],"watchedMovies":[],"watchlist":[],)"
                                         R"("lastOpened":{},"resume":{}})"));
    EXPECT_EQ(encoded(TagStore{}), QByteArray(R"({"tags":[],"assignments":{},"pinned":[]})"));

    // Zero is a value here, not a missing one, so season, episode and duration are all written as
    // 0. A whole double such as 30 gets no decimal point.
    PlaybackMark film{0, 0, QStringLiteral("/f.mkv"), utc(2024, 1, 1), 30, 0};
    EXPECT_EQ(encoded(film),
              QByteArray(R"({"season":0,"episode":0,"filePath":"/f.mkv","openedAt":"2024-01-01T00:00:00Z",)"
                         R"("position":30,"duration":0})"));
}

TEST(RecordJson, FractionalSecondsAreTruncated) {
    MediaEntry e = bareMovie();
    e.addedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC);
    auto back = decodeJson<MediaEntry>(encoded(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->addedAt.toMSecsSinceEpoch(), 1'700'000'000'000);
    // Before 1970 too, toward the past.
    e.addedAt = QDateTime::fromMSecsSinceEpoch(-1'500, Qt::UTC);
    // The time is 1.5 seconds before 1970. Rounding down gives -2 seconds, hence 23:59:58; cutting
    // toward zero would give 23:59:59 and move the date forward.
    EXPECT_TRUE(encoded(e).contains("\"1969-12-31T23:59:58Z\""));
}

// JSON has no notation for NaN or infinity, so encodeJson returns nothing instead of a partial
// text. One bad number deep inside is enough: the document fails although its first entry is fine,
// and the watch state fails through a single resume mark.
TEST(RecordJson, NonFiniteNumbersAreNotWritten) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        MediaEntry e = bareMovie();
        e.rating = bad;
        EXPECT_FALSE(encodeJson(e));
        LibraryDocument doc;
        doc.entries = {bareMovie(), e};
        EXPECT_FALSE(encodeJson(doc));
        WatchState w;
        w.resume.insert(QStringLiteral("x"),
                        PlaybackMark{0, 0, QStringLiteral("/f"), utc(2024, 1, 1), bad, 10});
        EXPECT_FALSE(encodeJson(w));
    }
}

TEST(RecordJson, StrictReadingRefusesTheWholeFile) {
    const QByteArray movie = encoded(bareMovie());
    // Leaves out lastScan, which is optional, and supplies the three keys a document must have, so
    // a refusal below can be put down to the entry placed inside.
    auto doc = [](const QByteArray& entry) {
        return QByteArray(R"({"entries":[)") + entry + R"(],"scannedFolders":[],"skippedFiles":[]})";
    };
    // Works on a fresh copy of the movie each time, so the edits do not add up. A pattern that is
    // not found leaves the text valid, and the case then fails because the document decodes.
    auto with = [&](const char* from, const char* to) {
        QByteArray m = movie;
        m.replace(from, to);
        return doc(m);
    };
    // The unedited document has to read first; otherwise the refusals below could all pass for a
    // reason that has nothing to do with their edits.
    ASSERT_TRUE(decodeJson<LibraryDocument>(doc(movie)));

    // One bad field in one entry must reject the whole document, not just drop that entry. The
    // 2023-02-29 row is well formed as text but is no calendar day, since 2023 is not a leap year.
    // The voteCount row holds 2 to the power 64 minus 1, too large for a signed 64-bit integer.
    struct Case {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"missing addedAt", with(R"(,"addedAt":"2024-01-01T00:00:00Z")", "")},
        {"missing genres", with(R"("genres":[],)", "")},
        {"wrong type: string for a list", with(R"("genres":[])", R"("genres":"Drama")")},
        {"wrong type: number for a string", with(R"("parsedTitle":"Hark")", R"("parsedTitle":7)")},
        {"required key null", with(R"("title":"")", R"("title":null)")},
        {"fraction in an integer",
         with(R"("parsedTitle":"Hark")", R"("parsedTitle":"Hark","parsedYear":1995.5)")},
        {"integer beyond 64 bits",
         with(R"("parsedTitle":"Hark")", R"("parsedTitle":"Hark","voteCount":18446744073709551615)")},
        {"unknown kind", with(R"("kind":"movie")", R"("kind":"series")")},
        {"unknown match state", with(R"("matchState":"unmatched")", R"("matchState":"pending")")},
        {"date with a fraction", with("2024-01-01T00:00:00Z", "2024-01-01T00:00:00.5Z")},
        {"date without a zone", with("2024-01-01T00:00:00Z", "2024-01-01T00:00:00")},
        {"date that is not a day", with("2024-01-01T00:00:00Z", "2023-02-29T00:00:00Z")},
        {"date as a number", with(R"("2024-01-01T00:00:00Z")", "726000000")},
        {"trailer that is not a URL",
         with(R"("parsedTitle":"Hark")", R"("parsedTitle":"Hark","trailerURL":"not a url")")},
        {"document missing skippedFiles", R"({"entries":[],"scannedFolders":[]})"},
        {"not JSON", "{\"entries\":["},
        {"trailing content", doc(movie) + "{}"},
        {"another shape", "[]"},
        {"empty", ""},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeJson<LibraryDocument>(c.json)) << c.name;
}

// The counterpart of the strict test: unknown keys are skipped at both levels, 1995.0 counts as an
// integer because its fraction is zero, 7 is taken for a double, and null in an optional field
// means unset.
TEST(RecordJson, LenientWhereTheFormAllows) {
    const QByteArray movie = encoded(bareMovie());
    auto doc = [](const QByteArray& entry) {
        return QByteArray(R"({"entries":[)") + entry +
               R"(],"scannedFolders":[],"skippedFiles":[],"extra":{"a":[1]}})";
    };
    QByteArray m = movie;
    // The inserted addedAt precedes the one already in the entry. Both name the same instant,
    // since 01:00 at +01:00 is 00:00 UTC, so the date check below holds whichever of them is kept.
    m.replace(R"("parsedTitle":"Hark")",
              R"("parsedTitle":"Hark","unknown":{"x":1},"parsedYear":1995.0,"rating":7,"poster":null,)"
              R"("addedAt":"2024-01-01T01:00:00+01:00")");
    auto back = decodeJson<LibraryDocument>(doc(m));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entries.size(), 1);
    EXPECT_EQ(back->entries[0].parsedYear, 1995);
    EXPECT_EQ(back->entries[0].rating, 7.0);
    EXPECT_FALSE(back->entries[0].poster);
    EXPECT_EQ(back->entries[0].addedAt, utc(2024, 1, 1));

    // Escapes in keys and values read as what they stand for.
    auto file =
        decodeJson<MediaFileRef>(R"({"p\u0061th":"/a\/b\u00e9\ud83c\udfac\n","filename":"b","sizeBytes":1})");
    ASSERT_TRUE(file);
    // The key was spelled with an escaped a and still matched path. The two escapes d83c and dfac
    // are a surrogate pair and must be joined into the single character U+1F3AC.
    EXPECT_EQ(file->path, QStringLiteral("/a/b\u00e9\U0001F3AC\n"));
}

TEST(RecordJson, WatchFileNeedsEveryKey) {
    const QByteArray good = R"({"watchedEpisodes":["a|1|1","a|1|1"],"watchedMovies":[],"watchlist":[],)"
                            R"("lastOpened":{"/f":"2024-01-01T00:00:00Z"},"resume":{}})";
    auto w = decodeJson<WatchState>(good);
    ASSERT_TRUE(w);
    // Equal strings in the array collapse into one set member; a repeated key is no reason to
    // refuse the file.
    EXPECT_EQ(w->watchedEpisodes.size(), 1);

    // Each pair breaks one rule: a missing list, a number among strings, a fractional season
    // inside a mark, a mark without openedAt, and a date that is no date. The faults inside resume
    // show that strictness reaches nested values.
    const std::pair<const char*, const char*> breaks[] = {
        {R"("watchlist":[],)", ""},
        {R"("watchlist":[])", R"("watchlist":[3])"},
        {R"("resume":{})", R"("resume":{"a":{"season":1.5,"episode":1,"filePath":"/f",)"
                           R"("openedAt":"2024-01-01T00:00:00Z","position":1,"duration":2}})"},
        {R"("resume":{})",
         R"("resume":{"a":{"season":1,"episode":1,"filePath":"/f","position":1,"duration":2}})"},
        {"2024-01-01T00:00:00Z", "yesterday"},
    };
    for (auto [from, to] : breaks) {
        QByteArray bad = good;
        bad.replace(from, to);
        EXPECT_FALSE(decodeJson<WatchState>(bad)) << bad.constData();
    }
}

// Unlike the watch file, a tag store may lack its top-level keys, and null counts as missing; each
// then reads as empty. The tolerance stops there: a tag without colorID, or a pinned value that is
// not a list, still refuses the store.
TEST(RecordJson, TagStoreKeysMayBeMissing) {
    auto empty = decodeJson<TagStore>("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->tags.isEmpty() && empty->assignments.isEmpty() && empty->pinned.isEmpty());

    auto noPins = decodeJson<TagStore>(
        R"({"tags":[{"name":"A","colorID":"red"}],"assignments":{"x":["A","A"]},"pinned":null})");
    ASSERT_TRUE(noPins);
    EXPECT_EQ(noPins->tags.size(), 1);
    EXPECT_EQ(noPins->assignments.value(QStringLiteral("x")), QSet<QString>{QStringLiteral("A")});
    EXPECT_TRUE(noPins->pinned.isEmpty());

    EXPECT_FALSE(decodeJson<TagStore>(R"({"tags":[{"name":"A"}]})"));
    EXPECT_FALSE(decodeJson<TagStore>(R"({"pinned":"A"})"));
}

// Reference seconds count from 2001-01-01 UTC, so 2001-01-02 is written as the bare number 86400.
// That instant is 978307200 in Unix seconds, which is why 0.25 converts to 978307200250
// milliseconds.
TEST(RecordJson, WishlistInTheDefaultsUsesReferenceSeconds) {
    WishlistItem plex{QStringLiteral("plex:5d77"),
                      QStringLiteral("Loam"),
                      QStringLiteral("2021"),
                      MediaKind::Movie,
                      {},
                      QString(),
                      utc(2001, 1, 2),
                      WishlistItem::Source::Plex};
    WishlistItem own = plex;
    own.id = QStringLiteral("tt1160419");
    own.source = WishlistItem::Source::Vantile;
    const QByteArray bytes = encoded(Wishlist{own, plex}, DateForm::referenceSeconds);
    EXPECT_TRUE(bytes.contains(R"("addedAt":86400,"source":"vantile")"));
    EXPECT_TRUE(bytes.contains(R"("source":"plex")"));
    EXPECT_EQ(decodeJson<Wishlist>(bytes, DateForm::referenceSeconds), (Wishlist{own, plex}));

    // The two date forms are not interchangeable: an ISO string is refused when the caller asks
    // for reference seconds, so both sides must pass the same DateForm.
    QByteArray stringDate = bytes;
    stringDate.replace("86400", "\"2001-01-02T00:00:00Z\"");
    EXPECT_FALSE(decodeJson<Wishlist>(stringDate, DateForm::referenceSeconds));
    // Fractions of a second are kept in this form.
    EXPECT_EQ(fromReferenceSeconds(0.25).toMSecsSinceEpoch(), 978307200250);
}

TEST(RecordIdentity, IdsEqualityAndHashing) {
    // The id is the season, the letter x and the number in plain decimal without padding. It is
    // not a hexadecimal literal.
    EXPECT_EQ((EpisodeInfo{0, 3, {}, {}, {}, {}, {}}).id(), QStringLiteral("0x3"));
    EXPECT_EQ((EpisodeInfo{12, 104, {}, {}, {}, {}, {}}).id(), QStringLiteral("12x104"));

    MediaFileRef a = fullFile(), b = fullFile();
    // Identity and equality are separate: a file that grew by one byte keeps its id but is no
    // longer equal.
    b.sizeBytes += 1;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);

    MediaFileRef other = a;
    other.path = QStringLiteral("/other.mkv");

    MediaEntry e1 = fullShow(), e2 = fullShow();
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(qHash(e1), qHash(e2));
    // Changing one string in a nested episode must reach both the comparison and the hash of the
    // entry. A hash that skipped episodes would still be legal, but would fail here.
    e2.episodes[1].overview = QStringLiteral("changed");
    EXPECT_NE(e1, e2);
    EXPECT_NE(qHash(e1), qHash(e2));

    PlaybackMark m1{1, 2, QStringLiteral("/f"), utc(2024, 1, 1), 10, 20}, m2 = m1;
    m2.openedAt = m2.openedAt.addSecs(1);
    EXPECT_NE(m1, m2);
    // Since 0.0 == -0.0, both marks are equal and must hash alike, or a lookup in a QHash or QSet
    // could miss an equal key. Hashing the raw bits of the double would break this.
    PlaybackMark zero = m1, negativeZero = m1;
    zero.position = 0.0;
    negativeZero.position = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));

    // A tag is identified by its name alone, so recolouring it changes the value but not the id.
    LibraryTag t1{QStringLiteral("A"), QStringLiteral("red")},
        t2{QStringLiteral("A"), QStringLiteral("blue")};
    EXPECT_NE(t1, t2);
    EXPECT_EQ(t1.id(), t2.id());
}

// Raw text is matched exactly, including case, so Matched is not matched. Unknown text gives an
// empty optional instead of a default, which lets the reader refuse the file.
TEST(RecordEnums, RawValues) {
    EXPECT_EQ(fromRaw<MediaKind>(QStringLiteral("show")), MediaKind::Show);
    EXPECT_FALSE(fromRaw<MediaKind>(QStringLiteral("series")));
    EXPECT_FALSE(fromRaw<MatchState>(QStringLiteral("Matched")));
    EXPECT_EQ(rawText(WishlistItem::Source::Plex), QStringLiteral("plex"));
}

TEST(TagPaletteTest, ColorsByExactId) {
    // Stops the test on a wrong size, because the at(4) that follows needs at least five colours.
    ASSERT_EQ(TagPalette::all().size(), 8);
    EXPECT_EQ(TagPalette::all().at(4).id, QStringLiteral("blue"));
    EXPECT_EQ(TagPalette::color(QStringLiteral("teal")), (TagColor{0.15, 0.65, 0.65}));
    // An id that is not in the palette falls back to blue, and so does Teal with a capital letter,
    // because case counts.
    const TagColor blue{0.23, 0.46, 0.94};
    for (const char* id : {"Teal", "", "magenta"})
        EXPECT_EQ(TagPalette::color(QString::fromLatin1(id)), blue) << id;
}
