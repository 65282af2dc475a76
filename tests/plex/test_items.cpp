/*
 * Feeds Plex JSON replies from a local fake server to PlexClient and checks the library entries,
 * episode guides, files and extras that come out. Helpers of the fixture register a reply for a
 * section, run the client's request and hand back the mapped items. Most tests vary one member of
 * the JSON to pin down a fallback, a rounding or a rejected value. Others check the addresses
 * built for artwork and files, including how they are escaped and where the token goes.
 */
#include "PlexTestSupport.h"

#include "library/Extras.h"
#include "models/Json.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace plex_test;
using Reply = FakeHttpServer::Reply;

namespace {

// The default section for itemsOf(). Its identifier goes into the request path and its title ends
// up in the entry's plexLibrary.
const PlexClient::Section kFilms{QStringLiteral("1"), QStringLiteral("Films"), QStringLiteral("movie")};

// A full item with some gaps put in on purpose: a genre without a tag, a part key without its
// leading slash and a part without a key. The mapping has to skip the first, repair the second and
// leave out the third.
const QByteArray kHark =
    R"({"ratingKey":"101","key":"/library/metadata/101","guid":"plex://movie/5d77","type":"movie",
 "title":"Hark","summary":"A crew of smugglers.","year":1995,
 "thumb":"/library/metadata/101/thumb/1700000000","art":"/library/metadata/101/art/1700000001",
 "duration":10200000,"rating":8.3,"audienceRating":9.1,"addedAt":1700000000,
 "Genre":[{"tag":"Crime"},{"id":3},{"tag":"Drama"}],
 "Role":[{"tag":"Ed Mercer","role":"Quill"},{"tag":"Rupert Da Luca"}],
 "Media":[{"id":1,"Part":[{"id":11,"key":"/library/parts/11/1700000000/file.mkv","file":"/data/movies/Hark (1995)/Hark.mkv","size":8000000000}]},
          {"id":2,"Part":[{"key":"library/parts/12/file.mp4","size":100},{"file":"/x/no-key.mkv"}]}]})";

} // namespace

class PlexItemsTest : public PlexTest {
protected:
    // Builds the expected artwork address independently of the client. The path goes in unescaped,
    // so this suits only paths without characters that need escaping in a query. Path and token
    // are filled in by a single arg() call, so a percent sign in the path could not be taken for a
    // place marker.
    QString artwork(const QString& path, int w, int h) const {
        return base() +
               QStringLiteral(
                   "/photo/:/transcode?width=%1&height=%2&minSize=1&upscale=1&url=%3&X-Plex-Token=%4")
                   .arg(w)
                   .arg(h)
                   .arg(path, kToken);
    }
    // The items are JSON objects separated by commas, without the surrounding array. The reply
    // must be registered before the request runs, under the path that contains the section's
    // identifier.
    QList<MediaEntry> itemsOf(const QByteArray& items, const PlexClient::Section& section = kFilms) {
        reply(QStringLiteral("/library/sections/%1/all").arg(section.id), metadataReply(items));
        return run(client().items(section));
    }
    MediaEntry only(const QByteArray& item) {
        const QList<MediaEntry> entries = itemsOf(item);
        // A fatal assertion cannot be used in a function that returns a value. With a wrong count
        // the test goes on, and value(0) yields a default entry for an empty list where indexing
        // would fail.
        EXPECT_EQ(entries.size(), 1);
        return entries.value(0);
    }
};

TEST_F(PlexItemsTest, AFullItemMapsOntoAnEntry) {
    MediaEntry expected;
    expected.id = QStringLiteral("plex:101");
    expected.kind = MediaKind::Movie;
    expected.parsedTitle = QStringLiteral("Hark");
    expected.parsedYear = 1995;
    expected.plexLibrary = QStringLiteral("Films");
    expected.metaID = QStringLiteral("plex:101");
    expected.title = QStringLiteral("Hark");
    expected.year = QStringLiteral("1995");
    expected.overview = QStringLiteral("A crew of smugglers.");
    // The genre object that has only an id adds no empty string to the list.
    expected.genres = {QStringLiteral("Crime"), QStringLiteral("Drama")};
    // Both ratings are present in the item, and the server's rating of 8.3 wins over the
    // audience's 9.1.
    expected.rating = 8.3;
    expected.poster = artwork(QStringLiteral("/library/metadata/101/thumb/1700000000"), 400, 600);
    expected.backdrop = artwork(QStringLiteral("/library/metadata/101/art/1700000001"), 1280, 720);
    expected.cast = {QStringLiteral("Ed Mercer"), QStringLiteral("Rupert Da Luca")};
    // The duration is in milliseconds: 10200000 / 60000 = 170 minutes. The files carry the same
    // length as 10200 seconds.
    expected.runtime = QStringLiteral("170 min");
    MediaFileRef first;
    first.path = base() + QStringLiteral("/library/parts/11/1700000000/file.mkv");
    first.filename = QStringLiteral("Hark.mkv");
    first.sizeBytes = 8000000000;
    first.plexRatingKey = QStringLiteral("101");
    first.serverPath = QStringLiteral("/data/movies/Hark (1995)/Hark.mkv");
    first.durationSeconds = 10200.0;
    MediaFileRef second;
    // The key in the reply has no leading slash, and one is added when it is joined to the base.
    second.path = base() + QStringLiteral("/library/parts/12/file.mp4");
    // This part names no server file, so the item's title stands in as the file name and
    // serverPath stays empty.
    second.filename = QStringLiteral("Hark");
    second.sizeBytes = 100;
    second.plexRatingKey = QStringLiteral("101");
    second.durationSeconds = 10200.0;
    // Files from both media versions go into one list in reply order. The third part has no key,
    // hence no address to play from, and gives no file.
    expected.files = {first, second};
    expected.matchState = MatchState::Matched;
    expected.addedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    EXPECT_EQ(only(kHark), expected);
}

TEST_F(PlexItemsTest, MissingMembersTakeTheirDefaults) {
    // Without an added date the entry takes the current time. The second of slack here and at the
    // upper bound keeps rounding from failing the test.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The part has a key, so it still yields a file even though the item around it has no other
    // members.
    const MediaEntry e = only(R"({"Media":[{"Part":[{"key":"/library/parts/9/file.avi"}]}]})");
    EXPECT_TRUE(e.id.startsWith(QStringLiteral("plex:")));
    // Five characters for the "plex:" prefix and 36 for a generated identifier, the length of a
    // UUID written with hyphens and without braces.
    EXPECT_EQ(e.id.size(), 5 + 36);
    // Unlike the id, metaID gets no generated value, so with no rating key just the prefix is
    // left.
    EXPECT_EQ(e.metaID, "plex:");
    EXPECT_EQ(e.parsedTitle, "Untitled");
    EXPECT_EQ(e.title, "Untitled");
    EXPECT_EQ(e.parsedYear, std::nullopt);
    EXPECT_EQ(e.year, std::nullopt);
    EXPECT_EQ(e.overview, "");
    EXPECT_TRUE(e.genres.isEmpty());
    EXPECT_TRUE(e.cast.isEmpty());
    EXPECT_EQ(e.rating, std::nullopt);
    EXPECT_EQ(e.voteCount, std::nullopt);
    EXPECT_EQ(e.poster, std::nullopt);
    EXPECT_EQ(e.backdrop, std::nullopt);
    EXPECT_EQ(e.logo, std::nullopt);
    EXPECT_EQ(e.runtime, std::nullopt);
    EXPECT_EQ(e.trailerURL, std::nullopt);
    EXPECT_TRUE(e.episodes.isEmpty());
    EXPECT_EQ(e.matchState, MatchState::Matched);
    EXPECT_GE(e.addedAt, before);
    EXPECT_LE(e.addedAt, QDateTime::currentDateTimeUtc().addSecs(1));
    ASSERT_EQ(e.files.size(), 1);
    // With neither a server path nor a title to name the file, a fixed word is used. The entry's
    // own fallback "Untitled" is not carried over to it.
    EXPECT_EQ(e.files[0].filename, "item");
    EXPECT_EQ(e.files[0].sizeBytes, 0);
    EXPECT_EQ(e.files[0].plexRatingKey, std::nullopt);
    EXPECT_EQ(e.files[0].serverPath, std::nullopt);
    EXPECT_EQ(e.files[0].durationSeconds, std::nullopt);

    // An item without a rating key is a new title at every load.
    EXPECT_NE(only("{}").id, only("{}").id);
}

// What an item brings as its added date survives a save of the library: a date the file cannot
// write gives way to now, and now is taken in whole seconds.
TEST_F(PlexItemsTest, TheAddedDateIsOneTheLibraryFileKeeps) {
    // The two large values sit on either side of a limit: 253402300799 is the last second of the
    // year 9999 in UTC and is kept, and one second more is refused. The negative value is one
    // second before the year 1 and is refused as well. A null and an absent member behave alike.
    const struct {
        const char* member;
        std::optional<QDateTime> added; // nothing: now
    } cases[] = {
        {R"("addedAt":1700000000)", QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
        {R"("addedAt":253402300799)", QDateTime::fromSecsSinceEpoch(253402300799, Qt::UTC)},
        {R"("addedAt":253402300800)", std::nullopt},
        {R"("addedAt":-62135596801)", std::nullopt},
        {R"("addedAt":null)", std::nullopt},
        {R"("title":"Copper Sky")", std::nullopt},
    };
    for (const auto& c : cases) {
        // Cut to whole seconds because the entry's date is too. With the milliseconds kept, an
        // item added within the same second could seem older than this bound.
        const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        LibraryDocument doc;
        doc.entries = {only(QByteArray("{") + c.member + "}")};
        const QDateTime added = doc.entries[0].addedAt;
        if (c.added) {
            EXPECT_EQ(added, *c.added) << c.member;
        } else {
            EXPECT_GE(added, before) << c.member;
            EXPECT_LE(added, QDateTime::currentDateTimeUtc()) << c.member;
        }
        // The round trip is the real check: the entry has to come back equal after encoding and
        // decoding, which fails if the date loses precision or cannot be written.
        const std::optional<QByteArray> saved = encodeJson(doc);
        ASSERT_TRUE(saved) << c.member;
        const std::optional<LibraryDocument> loaded = decodeJson<LibraryDocument>(*saved);
        ASSERT_TRUE(loaded) << c.member << " saved as " << saved->constData();
        EXPECT_EQ(loaded->entries, doc.entries) << c.member;
    }
}

TEST_F(PlexItemsTest, RatingPrefersTheServersOwn) {
    struct Case {
        QByteArray members;
        std::optional<double> rating;
    };
    // The audience rating is used only when the server's rating is absent. Where both are given,
    // 6.1 is taken over 7.9, and a whole number in the JSON is read as a double.
    const Case cases[] = {
        {R"("audienceRating":7.9)", 7.9},
        {R"("rating":6.1,"audienceRating":7.9)", 6.1},
        {R"("rating":7)", 7.0},
        {R"("title":"x")", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(only("{" + c.members + "}").rating, c.rating) << c.members.data();
}

TEST_F(PlexItemsTest, RuntimeRoundsDownWhileFileDurationKeepsItsFraction) {
    // One millisecond short of 90 minutes. Whole-minute division gives 89, while the file's
    // duration keeps 5399.999 seconds, so the two must not be derived from each other.
    const MediaEntry e = only(R"({"ratingKey":"5","duration":5399999,"Media":[{"Part":[{"key":"/p"}]}]})");
    EXPECT_EQ(e.runtime, "89 min");
    ASSERT_EQ(e.files.size(), 1);
    EXPECT_DOUBLE_EQ(*e.files[0].durationSeconds, 5399.999);
    // Less than a minute still gives a runtime text. An absent duration gives none, so zero and
    // missing stay apart.
    EXPECT_EQ(only(R"({"duration":59999})").runtime, "0 min");
}

TEST_F(PlexItemsTest, TheSectionTypeDecidesTheKind) {
    struct Case {
        QString type;
        MediaKind kind;
    };
    // Only the exact lower-case "show" makes a show. Other types, an empty one and "Show" with a
    // capital fall back to movie.
    const Case cases[] = {{"show", MediaKind::Show},    {"movie", MediaKind::Movie},
                          {"artist", MediaKind::Movie}, {"photo", MediaKind::Movie},
                          {"", MediaKind::Movie},       {"Show", MediaKind::Movie}};
    for (const Case& c : cases) {
        const PlexClient::Section section{QStringLiteral("4"), QStringLiteral("Lib ") + c.type, c.type};
        // The two items carry no type, so the kind can come only from the section. Two of them
        // show that it applies to the whole list.
        const QList<MediaEntry> entries = itemsOf(R"({"ratingKey":"1"},{"ratingKey":"2"})", section);
        ASSERT_EQ(entries.size(), 2);
        for (const MediaEntry& e : entries) {
            EXPECT_EQ(e.kind, c.kind) << c.type.toStdString();
            EXPECT_EQ(e.plexLibrary, section.title);
        }
        EXPECT_EQ(entries[0].id, "plex:1");
        EXPECT_EQ(entries[1].id, "plex:2");
    }
}

TEST_F(PlexItemsTest, FileNamesComeFromTheServerPath) {
    struct Case {
        QByteArray part;
        QByteArray title;
        QString filename;
    };
    // The name is what follows the last slash or backslash, since the server may run on Windows. A
    // bare name is kept whole. An empty or absent path falls back to the title, and without a
    // title to "item".
    const Case cases[] = {
        {R"("file":"/data/a/Film.mkv")", R"("title":"T")", "Film.mkv"},
        {R"("file":"D:\\Movies\\Film (1999).mkv")", R"("title":"T")", "Film (1999).mkv"},
        {R"("file":"Film.mkv")", R"("title":"T")", "Film.mkv"},
        {R"("file":"")", R"("title":"T")", "T"},
        {R"("size":1)", R"("title":"T")", "T"},
        {R"("size":1)", R"("year":1)", "item"},
    };
    for (const Case& c : cases) {
        // The key is present in each row, because a part without one would be dropped and leave no
        // file to check.
        const MediaEntry e = only("{" + c.title + R"(,"Media":[{"Part":[{"key":"/k",)" + c.part + "}]}]}");
        ASSERT_EQ(e.files.size(), 1);
        EXPECT_EQ(e.files[0].filename, c.filename) << c.part.data();
    }
}

TEST_F(PlexItemsTest, ArtworkGoesThroughThePhotoTranscoderWithTheToken) {
    // The path has a query of its own. Its = and & must become %3D and %26, or the server would
    // read y=2 as a separate item of the outer query, while slashes and the question mark may stay
    // as they are.
    const QString address =
        client().artworkAddress(QStringLiteral("/library/metadata/1/thumb/2?x=1&y=2"), 640, 360);
    EXPECT_EQ(address, base() +
                           QStringLiteral("/photo/:/transcode?width=640&height=360&minSize=1&upscale=1"
                                          "&url=/library/metadata/1/thumb/2?x%3D1%26y%3D2&X-Plex-Token=") +
                           kToken);

    // The server reads the items back in order and unchanged.
    server->setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}"); });
    // Sends the address through the client's own network session, so that the conversion to a QUrl
    // is tested along with the text. Escaping twice or undoing the escapes would show up in the
    // query the server receives.
    QNetworkReply* fetched = PlexClient::session()->get(QNetworkRequest(PlexAddress::toUrl(address)));
    QEventLoop loop;
    QObject::connect(fetched, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    fetched->deleteLater();
    const FakeHttpServer::Request r = onlyRequest();
    EXPECT_EQ(r.path, "/photo/:/transcode");
    // A list of pairs and not a map, so that the order of the items is compared too.
    const QList<std::pair<QString, QString>> expected{{"width", "640"},
                                                      {"height", "360"},
                                                      {"minSize", "1"},
                                                      {"upscale", "1"},
                                                      {"url", "/library/metadata/1/thumb/2?x=1&y=2"},
                                                      {"X-Plex-Token", kToken}};
    EXPECT_EQ(r.query, expected);
}

TEST(PlexAddressesTest, PartsPlayFromTheStreamBaseAndArtworkFromTheBase) {
    const PlexClient direct(QStringLiteral("https://192-168-1-20.0123abcd.plex.direct:32400"),
                            QStringLiteral("t"));
    EXPECT_EQ(direct.fileAddress(QStringLiteral("/library/parts/1/file.mkv")),
              "http://192.168.1.20:32400/library/parts/1/file.mkv");
    EXPECT_EQ(direct.fileAddress(QStringLiteral("library/parts/1/file.mkv")),
              "http://192.168.1.20:32400/library/parts/1/file.mkv");
    EXPECT_TRUE(direct.artworkAddress(QStringLiteral("/t"), 1, 2)
                    .startsWith(QStringLiteral(
                        "https://192-168-1-20.0123abcd.plex.direct:32400/photo/:/transcode?")));

    // Any other host keeps its scheme and its path prefix for files. The trailing slash of the
    // base must not double up with the leading slash of the key.
    const PlexClient proxied(QStringLiteral("https://home.example/plex/"), QStringLiteral("t"));
    EXPECT_EQ(proxied.fileAddress(QStringLiteral("/library/parts/1/file.mkv")),
              "https://home.example/plex/library/parts/1/file.mkv");
    // File addresses carry no token, unlike artwork addresses, so whoever plays them has to supply
    // it another way.
    EXPECT_FALSE(proxied.fileAddress(QStringLiteral("/p")).contains(QStringLiteral("X-Plex-Token")));
}

// ---- episodes

TEST_F(PlexItemsTest, EpisodesMakeASortedGuideAndFilesInReplyOrder) {
    // The episodes arrive out of order, with one lacking a season, one lacking a number and two
    // sharing season 1 episode 1. Both incomplete ones must vanish from the guide and from the
    // files, as neither can be placed.
    reply("/library/metadata/77/allLeaves", metadataReply(R"(
        {"ratingKey":"201","title":"Two One","parentIndex":2,"index":1,"summary":"s","thumb":"/t/201",
         "originallyAvailableAt":"2021-03-04","rating":7.5,"duration":1800000,
         "Media":[{"Part":[{"key":"/library/parts/201/file.mkv","file":"/tv/S02E01.mkv","size":10}]}]},
        {"ratingKey":"102","parentIndex":1,"index":2,"audienceRating":9.0,"originallyAvailableAt":"2021-13-45",
         "Media":[{"Part":[{"key":"/library/parts/102/file.mkv"}]}]},
        {"ratingKey":"101","title":"One One","parentIndex":1,"index":1,
         "Media":[{"Part":[{"key":"/library/parts/101/a.mkv","file":"/tv/S01E01.pt1.mkv"},{"key":"/library/parts/101/b.mkv","file":"/tv/S01E01.pt2.mkv"}]}]},
        {"ratingKey":"900","title":"No season","index":3,"Media":[{"Part":[{"key":"/library/parts/900/file.mkv"}]}]},
        {"ratingKey":"901","title":"No number","parentIndex":1,"Media":[{"Part":[{"key":"/library/parts/901/file.mkv"}]}]},
        {"ratingKey":"103","title":"Dup","parentIndex":1,"index":1,"Media":[{"Part":[{"key":"/library/parts/103/file.mkv"}]}]}
    )"));
    const PlexClient::Episodes result = run(client().episodes(QStringLiteral("77")));

    QStringList guide;
    for (const EpisodeInfo& e : result.guide)
        guide.append(e.id() + QLatin1Char(' ') + e.title);
    // Sorted by season, then by episode. The two 1x1 entries are both kept, in the order in which
    // they arrived, and an episode without a title is named after its number.
    EXPECT_EQ(guide, QStringList({"1x1 One One", "1x1 Dup", "1x2 Episode 2", "2x1 Two One"}));

    const EpisodeInfo& twoOne = result.guide[3];
    EXPECT_EQ(twoOne.overview, "s");
    EXPECT_EQ(twoOne.thumbnail, artwork(QStringLiteral("/t/201"), 640, 360));
    // A day without a time is read as midnight UTC, so the date does not depend on the machine's
    // time zone.
    EXPECT_EQ(twoOne.airDate, QDateTime(QDate(2021, 3, 4), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(twoOne.rating, 7.5);
    const EpisodeInfo& oneTwo = result.guide[2];
    EXPECT_EQ(oneTwo.overview, "");
    EXPECT_EQ(oneTwo.thumbnail, std::nullopt);
    EXPECT_EQ(oneTwo.airDate, std::nullopt); // unreadable day
    EXPECT_EQ(oneTwo.rating, std::nullopt);  // the audience rating is not used

    // One line per file with season, episode, rating key and name. Dereferencing the optionals is
    // sound only because each listed file has a season, a number and a key.
    QStringList files;
    for (const MediaFileRef& f : result.files)
        files.append(
            QStringLiteral("%1x%2 %3 %4").arg(*f.season).arg(*f.episode).arg(*f.plexRatingKey, f.filename));
    // The files keep the reply's order while the guide is sorted, so the two lists cannot be
    // paired by index. An episode in two parts gives two files with the same number. Without a
    // path the name comes from the title, as in "Dup", or is "episode" when that is missing too.
    EXPECT_EQ(files, QStringList({"2x1 201 S02E01.mkv", "1x2 102 episode", "1x1 101 S01E01.pt1.mkv",
                                  "1x1 101 S01E01.pt2.mkv", "1x1 103 Dup"}));
    const MediaFileRef& first = result.files[0];
    EXPECT_EQ(first.path, base() + QStringLiteral("/library/parts/201/file.mkv"));
    EXPECT_EQ(first.episodeEnd, std::nullopt);
    EXPECT_EQ(first.serverPath, "/tv/S02E01.mkv");
    EXPECT_EQ(first.sizeBytes, 10);
    EXPECT_EQ(first.durationSeconds, 1800.0);
}

TEST_F(PlexItemsTest, AShowWithoutEpisodesHasAnEmptyGuide) {
    // The reply has no list of items at all, which counts as an empty result and not as an error.
    reply("/library/metadata/5/allLeaves", container("\"size\":0"));
    const PlexClient::Episodes result = run(client().episodes(QStringLiteral("5")));
    EXPECT_TRUE(result.guide.isEmpty());
    EXPECT_TRUE(result.files.isEmpty());
}

// ---- extras

TEST_F(PlexItemsTest, ExtrasUseTheFirstPartOfTheFirstMedia) {
    // Six extras go in and three come out. The third has no media, the fourth has an empty first
    // media and the fifth has no key in its first part. The later media or parts of the last two
    // do have keys, but are not searched.
    reply("/library/metadata/101/extras", metadataReply(R"(
        {"ratingKey":"e1","title":"Making of","subtype":"behindTheScenes","duration":90500,"thumb":"/t/e1",
         "Media":[{"Part":[{"key":"/library/parts/500/file.mp4"},{"key":"/library/parts/599/file.mp4"}]},{"Part":[{"key":"/x"}]}]},
        {"Media":[{"Part":[{"key":"/library/parts/501/file.mp4"}]}]},
        {"ratingKey":"e3","title":"No media"},
        {"ratingKey":"e4","Media":[{"Part":[]},{"Part":[{"key":"/library/parts/504/file.mp4"}]}]},
        {"ratingKey":"e5","Media":[{"Part":[{"file":"/no/key.mp4"},{"key":"/library/parts/505/file.mp4"}]}]},
        {"ratingKey":"e6","title":"Sample","subtype":"sceneOrSample","Media":[{"Part":[{"key":"/library/parts/506/file.mp4"}]}]}
    )"));
    const QList<PlexClient::Extra> extras = run(client().extras(QStringLiteral("101")));
    ASSERT_EQ(extras.size(), 3);

    // The duration changes from milliseconds to seconds, 90500 to 90.5. Both the id and the last
    // member come from the rating key.
    const PlexClient::Extra full{"e1",
                                 "Making of",
                                 "behindTheScenes",
                                 90.5,
                                 QUrl(base() + QStringLiteral("/library/parts/500/file.mp4")),
                                 PlexAddress::toUrl(artwork(QStringLiteral("/t/e1"), 640, 360)),
                                 QStringLiteral("e1")};
    EXPECT_EQ(extras[0], full);
    // The thumbnail address carries the token as its last query item, still there after the
    // conversion to a QUrl.
    EXPECT_EQ(extras[0].thumbnail->query(QUrl::FullyEncoded).section(QLatin1Char('&'), -1),
              QStringLiteral("X-Plex-Token=") + kToken);

    // With only a part key to go on, that key serves as the id, and title and subtype take fixed
    // defaults. The rating key itself stays empty, so the id alone does not tell whether the
    // server gave one.
    const PlexClient::Extra bare{"/library/parts/501/file.mp4",
                                 "Extra",
                                 "featurette",
                                 std::nullopt,
                                 QUrl(base() + QStringLiteral("/library/parts/501/file.mp4")),
                                 std::nullopt,
                                 std::nullopt};
    EXPECT_EQ(extras[1], bare);
    EXPECT_EQ(extras[2].id, "e6");

    // The store turns subtypes into kinds.
    EXPECT_EQ(SpecialFeature::kindForPlexSubtype(extras[1].subtype), SpecialFeature::Kind::Featurette);
    EXPECT_EQ(SpecialFeature::kindForPlexSubtype(extras[2].subtype), SpecialFeature::Kind::Scene);
    // A subtype outside the known ones gives Other, so an unfamiliar extra is still listed.
    EXPECT_EQ(SpecialFeature::kindForPlexSubtype(QStringLiteral("music")), SpecialFeature::Kind::Other);
}

TEST_F(PlexItemsTest, ExtrasGiveNothingOnAnyFailure) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
    };
    // The 404 row has a body that would map to a valid extra, so only the status can make it
    // empty. In the last row one mistyped duration spoils the whole reply, and the extra is not
    // kept with that member left out.
    const Case cases[] = {
        {"not found", 404, metadataReply(R"({"ratingKey":"e","Media":[{"Part":[{"key":"/k"}]}]})")},
        {"server error", 500, "{}"},
        {"not JSON", 200, "<html/>"},
        {"no envelope", 200, R"({"Metadata":[]})"},
        {"mistyped", 200,
         metadataReply(R"({"ratingKey":"e","duration":"long","Media":[{"Part":[{"key":"/k"}]}]})")},
    };
    for (const Case& c : cases) {
        reply("/library/metadata/3/extras", c.body, c.status);
        EXPECT_TRUE(run(client().extras(QStringLiteral("3"))).isEmpty()) << c.name;
    }
    // The last kind of failure has no reply at all: nothing listens on the port, and the caller
    // still gets an empty list.
    const PlexClient refused(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), kToken);
    EXPECT_TRUE(run(refused.extras(QStringLiteral("3"))).isEmpty());
}
