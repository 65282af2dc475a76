/*
 * Runs the Cinemeta client against a local fake HTTP server and checks the requests it sends and
 * how it turns JSON into search hits, title details, episodes and errors. Most tests build a
 * document, route it at the path the client should ask for, run the client's task to its end and
 * compare the result. The route has to be in place before the task runs, since the server answers
 * from what was registered by then. Date parsing is a static function, so its test needs neither
 * fixture nor server.
 */
#include "WebTestSupport.h"

#include "metadata/CinemetaProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace web_test;
using Reply = FakeHttpServer::Reply;

namespace {

// Takes an object, so a braced list such as {{"metas", ...}} at the call builds the reply body in
// place.
QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Ids count from 1000, so a hit's place in the list can be read from its id: summary(19) gives
// tt1019. There is no "description" and no "year", which lets a test see what the client does
// without them.
QJsonObject summary(int i) {
    return QJsonObject{
        {"id", QStringLiteral("tt%1").arg(1000 + i)},
        {"imdb_id", QStringLiteral("tt%1").arg(1000 + i)},
        {"type", "series"},
        {"name", QStringLiteral("Show %1").arg(i)},
        {"releaseInfo", "2008\u20132013"},
        {"poster", QStringLiteral("https://images.metahub.space/poster/small/tt%1/img").arg(1000 + i)},
        {"links", QJsonArray{}}};
}

// A title document shaped like the catalogue's.
QJsonObject brackishBay() {
    // The two year fields differ only in the dash, an en dash in "year" and a hyphen in
    // "releaseInfo", so a test can tell which one was read; "genres" and "genre" differ in the
    // same way. The videos are out of order, one has no season, and two claim season 1, episode 1.
    return QJsonObject{
        {"id", "tt0900001"},
        {"type", "series"},
        {"name", "Brackish Bay"},
        {"year", "2008\u20132013"},
        {"releaseInfo", "2008-2013"},
        {"description", "A ferry pilot <b>turns</b> to smuggling."},
        {"genres", QJsonArray{"Drama", "Crime"}},
        {"genre", QJsonArray{"Other"}},
        {"imdbRating", "9.5"},
        {"poster", "https://images.metahub.space/poster/medium/tt0900001/img"},
        {"background", "https://images.metahub.space/background/medium/tt0900001/img"},
        {"logo", "https://images.metahub.space/logo/medium/tt0900001/img"},
        {"cast", QJsonArray{"Orin Castellan", "Arlo Pence", "Iona Fenn"}},
        {"runtime", "49 min"},
        {"trailers", QJsonArray{QJsonObject{{"source", "teaserKey"}, {"type", "Teaser"}},
                                QJsonObject{{"source", "Qv7tLm2xKpA"}, {"type", "Trailer"}}}},
        {"videos",
         QJsonArray{
             QJsonObject{{"id", "tt0900001:2:1"},
                         {"name", "Three Ninety-Three"},
                         {"season", 2},
                         {"number", 1},
                         {"released", "2009-03-08T02:00:00.000Z"},
                         {"overview", "<p>Wren &amp; Josie</p>"},
                         {"thumbnail", "https://episodes.metahub.space/tt0900001/2/1/w780.jpg"},
                         {"rating", "8.6"}},
             QJsonObject{{"id", "tt0900001:1:1"},
                         {"title", "Pilot"},
                         {"season", 1},
                         {"number", 1},
                         {"released", "2008-01-20T02:00:00Z"}},
             QJsonObject{{"id", "tt0900001:0:3"}, {"season", 0}, {"number", 3}, {"released", "2009-02-17"}},
             QJsonObject{{"id", "tt0900001:1:7"},
                         {"season", 1},
                         {"number", 7},
                         {"released", "not a date"},
                         {"firstAired", "2008-03-09T02:00:00Z"}},
             QJsonObject{{"id", "tt0900001:x"}, {"name", "No season"}, {"number", 4}},
             QJsonObject{{"id", "tt0900001:1:1b"}, {"name", "Pilot again"}, {"season", 1}, {"number", 1}},
         }},
    };
}

// A series document as the catalogue sends many of them: the episodes' "rating" is a JSON number
// (0 where nobody rated), while the title's "imdbRating" and some episodes keep text.
QJsonObject seriesWithNumericRatings() {
    // The five ratings are a numeric zero, a fraction, a zero as text, a whole number and none at
    // all. Episodes are already in order, so index i in the result is episode i + 1.
    return QJsonObject{
        {"id", "tt7654321"},
        {"type", "series"},
        {"name", "Lantern Row"},
        {"year", "2019\u2013"},
        {"imdbRating", "7.9"},
        {"videos",
         QJsonArray{
             QJsonObject{{"id", "tt7654321:1:1"},
                         {"name", "Lamplight"},
                         {"season", 1},
                         {"number", 1},
                         {"released", "2019-04-02T00:00:00.000Z"},
                         {"rating", 0}},
             QJsonObject{
                 {"id", "tt7654321:1:2"}, {"name", "Wick"}, {"season", 1}, {"number", 2}, {"rating", 7.5}},
             QJsonObject{
                 {"id", "tt7654321:1:3"}, {"name", "Soot"}, {"season", 1}, {"number", 3}, {"rating", "0"}},
             QJsonObject{
                 {"id", "tt7654321:1:4"}, {"name", "Ember"}, {"season", 1}, {"number", 4}, {"rating", 8}},
             QJsonObject{{"id", "tt7654321:1:5"}, {"name", "Ash"}, {"season", 1}, {"number", 5}},
         }},
    };
}

class CinemetaTest : public WebTest {
protected:
    // Makes a new provider for each call. In run(provider().search(...)) it is a temporary that
    // lives until the end of the full expression, so the task should be run to its end in that
    // same expression.
    CinemetaProvider provider() const {
        CatalogueAddresses a;
        a.cinemeta = server.baseUrl();
        // Trailer links are built on this address, so a source of "first" must come out as
        // watch?v=first under it.
        a.videoSite = QUrl("https://video.example");
        return CinemetaProvider(a);
    }
    // Puts the document in its "meta" envelope and routes it at the one path that fits. type is
    // the word used in the path, "series" or "movie"; with another type or id the client's request
    // would miss this route.
    void serveMeta(const QString& type, const QString& id, QJsonObject meta) {
        server.route("GET", "/meta/" + type + "/" + id + ".json", Reply::json(json({{"meta", meta}})));
    }
    // Serves the document under a new id and returns what the client makes of it. It expects
    // success, so documents that must fail go through serveMeta and failureAs instead. meta is a
    // copy, so the id set here does not reach the caller's object.
    MetadataDetails detailsWith(QJsonObject meta, MediaKind kind = MediaKind::Show) {
        // Static, so the count goes on from test to test and each document gets an address of its
        // own: tt1, tt2 and so on. A reply cached for an earlier document then cannot answer for a
        // later one.
        static int n = 0;
        const QString id = QStringLiteral("tt%1").arg(++n);
        meta["id"] = id;
        serveMeta(kind == MediaKind::Show ? "series" : "movie", id, meta);
        return run(provider().details(id, kind));
    }
    FakeHttpServer server;
};

} // namespace

TEST_F(CinemetaTest, SearchRequests) {
    const QByteArray empty = json({{"metas", QJsonArray{}}});
    // One valid empty answer for any address lets the searches succeed, so a wrong path shows up
    // in the comparison below and not as a failed search.
    server.setFallback([&](const FakeHttpServer::Request&) { return Reply::json(empty); });

    run(provider().search({"Brackish Bay", 2008, MediaKind::Show}));
    run(provider().search({"PQ/RS: Live?", std::nullopt, MediaKind::Movie}));
    run(provider().search({"", std::nullopt, MediaKind::Movie}));
    run(provider().search({"50% #1", std::nullopt, MediaKind::Movie}));

    // path is the decoded form and rawPath the bytes as sent; checking both shows what the client
    // meant and how it escaped it.
    const auto requests = server.requests();
    // Stops the test here if a request is missing, since the indexed reads below need all four.
    // The search with an empty title counts too: it is sent, not skipped.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].path, "/catalog/series/top/search=Brackish Bay.json");
    EXPECT_EQ(requests[0].rawPath, "/catalog/series/top/search=Brackish%20Bay.json");
    EXPECT_TRUE(requests[0].query.isEmpty()); // the year is never sent
    // The slash in "PQ/RS" is replaced by a space, so the title stays within one path segment.
    EXPECT_EQ(requests[1].path, "/catalog/movie/top/search=PQ RS: Live?.json");
    // An unescaped question mark would end the path and start a query. The colon is allowed in a
    // path and stays.
    EXPECT_EQ(requests[1].rawPath, "/catalog/movie/top/search=PQ%20RS:%20Live%3F.json");
    EXPECT_EQ(requests[2].path, "/catalog/movie/top/search=.json");
    // The percent sign becomes %25 and the hash %23; left bare, the hash would start a fragment
    // and cut off the rest of the address.
    EXPECT_EQ(requests[3].rawPath, "/catalog/movie/top/search=50%25%20%231.json");
    for (const auto& r : requests)
        EXPECT_FALSE(r.hasHeader("Authorization"));
}

TEST_F(CinemetaTest, SearchMapping) {
    QJsonArray metas;
    // 25 entries are more than the client hands on, so the limit of 20 shows in the result.
    for (int i = 0; i < 25; ++i)
        metas.append(summary(i));
    // Entry 0 holds both year fields with different values, so the hit shows which one wins.
    QJsonObject both = summary(0);
    both["year"] = "2008";
    both["description"] = "<i>kept as is</i>";
    metas[0] = both;
    // Entry 1 has "year" alone, so it must be used when "releaseInfo" is absent. Its missing
    // poster must give an empty optional, not an empty text.
    QJsonObject onlyYear = summary(1);
    onlyYear.remove("releaseInfo");
    onlyYear["year"] = "2011";
    onlyYear.remove("poster");
    metas[1] = onlyYear;
    server.route("GET", "/catalog/series/top/search=Show.json",
                 Reply::json(json({{"metas", metas}, {"hasMore", false}})));

    const auto hits = run(provider().search({"Show", std::nullopt, MediaKind::Show}));
    ASSERT_EQ(hits.size(), 20);
    EXPECT_EQ(hits[0].id, "tt1000");
    EXPECT_EQ(hits[0].title, "Show 0");
    EXPECT_EQ(hits[0].year, QStringLiteral("2008\u20132013")); // releaseInfo before year
    EXPECT_EQ(hits[0].overview, "<i>kept as is</i>");
    EXPECT_EQ(hits[0].poster, QStringLiteral("https://images.metahub.space/poster/small/tt1000/img"));
    EXPECT_EQ(hits[0].kind, MediaKind::Show);
    EXPECT_FALSE(hits[0].sourceLabel);
    EXPECT_EQ(hits[1].year, QStringLiteral("2011"));
    EXPECT_FALSE(hits[1].poster);
    // summary() writes no description, and the overview becomes an empty text.
    EXPECT_EQ(hits[2].overview, "");
    // 1000 + 19: the cut keeps the first 20 entries in payload order.
    EXPECT_EQ(hits[19].id, "tt1019");
}

TEST_F(CinemetaTest, SearchFailures) {
    server.route("GET", "/catalog/movie/top/search=a.json", Reply::json("{}"));
    // An object without "metas" is a decoding failure, so it cannot pass for a search that found
    // nothing.
    const auto noMetas = failureAs<DecodingError>(provider().search({"a", std::nullopt, MediaKind::Movie}));
    ASSERT_TRUE(noMetas);
    EXPECT_EQ(noMetas->kind(), DecodingError::Kind::keyNotFound);

    // One entry without a name fails the whole search; it is not dropped from the list.
    server.route("GET", "/catalog/movie/top/search=b.json", Reply::json(R"({"metas":[{"id":"tt1"}]})"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().search({"b", std::nullopt, MediaKind::Movie})));

    // The year is read as text only, so the number 2001 fails the search as well.
    server.route("GET", "/catalog/movie/top/search=c.json",
                 Reply::json(R"({"metas":[{"id":"tt1","name":"C","year":2001}]})"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().search({"c", std::nullopt, MediaKind::Movie})));

    // The body is not JSON, yet the error is a MetadataError naming the status: the status decides
    // before any decoding.
    server.route("GET", "/catalog/movie/top/search=d.json", Reply::json("Service Unavailable", 503));
    const auto status = failureAs<MetadataError>(provider().search({"d", std::nullopt, MediaKind::Movie}));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->errorDescription(), "The metadata service returned HTTP 503.");

    server.route("GET", "/catalog/movie/top/search=e.json", Reply::json(R"({"metas":[]})"));
    // An empty list is a proper answer and raises no error, unlike the missing list in the first
    // case.
    EXPECT_TRUE(run(provider().search({"e", std::nullopt, MediaKind::Movie})).isEmpty());
}

TEST_F(CinemetaTest, DetailsOfASeries) {
    serveMeta("series", "tt0900001", brackishBay());
    const MetadataDetails d = run(provider().details("tt0900001", MediaKind::Show));
    EXPECT_EQ(d.id, "tt0900001");
    EXPECT_EQ(d.title, "Brackish Bay");
    EXPECT_EQ(d.year, QStringLiteral("2008\u20132013")); // year before releaseInfo
    EXPECT_EQ(d.overview, "A ferry pilot <b>turns</b> to smuggling.");
    EXPECT_EQ(d.genres, (QStringList{"Drama", "Crime"}));
    // The payload has the text "9.5"; the result is a number.
    EXPECT_EQ(d.rating, 9.5);
    EXPECT_FALSE(d.voteCount);
    EXPECT_EQ(d.poster, QStringLiteral("https://images.metahub.space/poster/medium/tt0900001/img"));
    EXPECT_EQ(d.backdrop, QStringLiteral("https://images.metahub.space/background/medium/tt0900001/img"));
    EXPECT_EQ(d.logo, QStringLiteral("https://images.metahub.space/logo/medium/tt0900001/img"));
    EXPECT_EQ(d.cast, (QStringList{"Orin Castellan", "Arlo Pence", "Iona Fenn"}));
    EXPECT_EQ(d.runtime, QStringLiteral("49 min"));
    // The teaser is first in the list, but the entry typed "Trailer" is preferred.
    EXPECT_EQ(d.trailerURL, QUrl("https://video.example/watch?v=Qv7tLm2xKpA"));

    // Six videos less the one without a season leave five, ordered by season and then number: 0x3,
    // 1x1, 1x1, 1x7, 2x1. Season 0 comes first.
    ASSERT_EQ(d.episodes.size(), 5);
    // Built from season and number, not from the payload's own "tt0900001:0:3".
    EXPECT_EQ(d.episodes[0].id(), "0x3");
    // This video has neither "name" nor "title", so its number makes the title.
    EXPECT_EQ(d.episodes[0].title, "Episode 3");
    // A date without a time is read as midnight UTC.
    EXPECT_EQ(d.episodes[0].airDate, QDateTime(QDate(2009, 2, 17), QTime(0, 0), Qt::UTC));
    // This one has "title" in place of "name", and either will do.
    EXPECT_EQ(d.episodes[1].title, "Pilot");
    EXPECT_EQ(d.episodes[1].airDate, QDateTime(QDate(2008, 1, 20), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(d.episodes[2].title, "Pilot again"); // duplicates stay, in payload order
    EXPECT_EQ(d.episodes[3].id(), "1x7");
    // "released" holds "not a date" here, so the date comes from "firstAired".
    EXPECT_EQ(d.episodes[3].airDate, QDateTime(QDate(2008, 3, 9), QTime(2, 0), Qt::UTC));
    const EpisodeInfo& s2 = d.episodes[4];
    EXPECT_EQ(s2.id(), "2x1");
    EXPECT_EQ(s2.title, "Three Ninety-Three");
    // Episode text loses its tags and has its entities decoded, while the title's own overview
    // above keeps its bold tags.
    EXPECT_EQ(s2.overview, "Wren & Josie");
    EXPECT_EQ(s2.thumbnail, QStringLiteral("https://episodes.metahub.space/tt0900001/2/1/w780.jpg"));
    EXPECT_EQ(s2.airDate, QDateTime(QDate(2009, 3, 8), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(s2.rating, 8.6);
}

TEST_F(CinemetaTest, DetailsOfAFilmIgnoreVideos) {
    // Without "genres" and "year" the client has to fall back on "genre" and "releaseInfo". The
    // videos stay in, to show that a film ignores them.
    QJsonObject meta = brackishBay();
    meta.remove("genres");
    meta.remove("year");
    const MetadataDetails d = detailsWith(meta, MediaKind::Movie);
    EXPECT_TRUE(d.episodes.isEmpty());
    EXPECT_EQ(d.genres, QStringList{"Other"});
    EXPECT_EQ(d.year, QStringLiteral("2008-2013"));
    ASSERT_EQ(server.requestCount(), 1);
    // The path follows the kind passed in, not the document's "type", which still says "series".
    EXPECT_TRUE(server.requests().front().path.startsWith("/meta/movie/"));
}

TEST_F(CinemetaTest, RatingsReadOnlyFiniteNumbers) {
    // The whole text has to be a finite number. Spaces are not trimmed and a decimal comma is
    // refused; 1e999 is too large for a double and counts as not finite. A refused text only
    // leaves the rating empty, and the document still loads.
    const struct {
        const char* text;
        std::optional<double> rating;
    } cases[] = {
        {"7.4", 7.4},         {"+7.4", 7.4},          {"-1", -1.0},           {"8", 8.0},
        {"7.4e0", 7.4},       {" 7.4", std::nullopt}, {"7.4 ", std::nullopt}, {"7,4", std::nullopt},
        {"", std::nullopt},   {"nan", std::nullopt},  {"inf", std::nullopt},  {"1e999", std::nullopt},
        {"N/A", std::nullopt}};
    for (const auto& c : cases) {
        QJsonObject meta{{"name", "Rated"}, {"imdbRating", c.text}};
        EXPECT_EQ(detailsWith(meta, MediaKind::Movie).rating, c.rating) << c.text;
    }
    // A JSON number is treated more harshly than bad text: it fails the whole document. It is
    // therefore served by hand, as detailsWith expects a result.
    QJsonObject numeric{{"name", "Rated"}, {"imdbRating", 7.4}};
    numeric["id"] = "ttnum";
    serveMeta("movie", "ttnum", numeric);
    EXPECT_TRUE(failureAs<DecodingError>(provider().details("ttnum", MediaKind::Movie)));
}

TEST_F(CinemetaTest, EpisodeRatingsComeAsNumberOrText) {
    serveMeta("series", "tt7654321", seriesWithNumericRatings());
    const MetadataDetails d = run(provider().details("tt7654321", MediaKind::Show));
    EXPECT_EQ(d.title, "Lantern Row");
    EXPECT_EQ(d.rating, 7.9);
    ASSERT_EQ(d.episodes.size(), 5);
    // Zero is kept as a rating, whether sent as a number or as the text "0"; only the episode
    // without the field has none.
    EXPECT_EQ(d.episodes[0].rating, 0.0);
    EXPECT_EQ(d.episodes[1].rating, 7.5);
    EXPECT_EQ(d.episodes[2].rating, 0.0);
    EXPECT_EQ(d.episodes[3].rating, 8.0);
    EXPECT_FALSE(d.episodes[4].rating);
    EXPECT_EQ(d.episodes[0].airDate, QDateTime(QDate(2019, 4, 2), QTime(0, 0), Qt::UTC));

    // Only text or a number: any other type still fails the document.
    int n = 0;
    // Serves the document under a fresh id and tells whether loading it ends in a DecodingError.
    const auto fails = [&](QJsonObject meta) {
        const QString id = QStringLiteral("ttbad%1").arg(++n);
        meta["id"] = id;
        serveMeta("series", id, meta);
        return bool(failureAs<DecodingError>(provider().details(id, MediaKind::Show)));
    };
    for (const QJsonValue& other : {QJsonValue(true), QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{})}) {
        QJsonObject meta = seriesWithNumericRatings();
        // Qt's JSON getters return copies, so a changed video has to be written back at each
        // level, into the array and then into the document. Without that the original rating would
        // be served.
        QJsonArray videos = meta["videos"].toArray();
        QJsonObject first = videos[0].toObject();
        first["rating"] = other;
        videos[0] = first;
        meta["videos"] = videos;
        EXPECT_TRUE(fails(meta));
    }
    // "year" and "imdbRating" stay text only.
    for (const char* key : {"year", "imdbRating"}) {
        // Starts from the document that loaded above, so the one changed field is the only cause
        // of a failure.
        QJsonObject meta = seriesWithNumericRatings();
        meta[key] = 2019;
        EXPECT_TRUE(fails(meta)) << key;
    }
}

TEST_F(CinemetaTest, GenresCastAndTrailerFallbacks) {
    QJsonArray cast;
    for (int i = 0; i < 15; ++i)
        cast.append(QStringLiteral("Actor %1").arg(i));
    // At most 12 names are kept, in payload order: of Actor 0 to Actor 14 the last three are
    // dropped.
    const MetadataDetails many = detailsWith({{"name", "Crowd"}, {"cast", cast}}, MediaKind::Movie);
    EXPECT_EQ(many.cast.size(), 12);
    EXPECT_EQ(many.cast.back(), "Actor 11");
    EXPECT_TRUE(many.genres.isEmpty());
    EXPECT_EQ(many.overview, "");
    EXPECT_FALSE(many.trailerURL);

    // An entry typed exactly "Trailer" with a source wins; otherwise the first entry's source is
    // used. Lower-case "trailer" does not count, so "b" beats "low". If the first entry has no
    // source either, later ones are not tried and there is no link, as in the row with "second".
    const struct {
        QJsonArray trailers;
        std::optional<QUrl> url;
    } cases[] = {
        {QJsonArray{QJsonObject{{"source", "clipKey"}, {"type", "Clip"}}},
         QUrl("https://video.example/watch?v=clipKey")},
        {QJsonArray{QJsonObject{{"source", "first"}}, QJsonObject{{"type", "Trailer"}}},
         QUrl("https://video.example/watch?v=first")},
        {QJsonArray{QJsonObject{{"type", "Trailer"}}, QJsonObject{{"source", "second"}}}, std::nullopt},
        {QJsonArray{QJsonObject{{"source", "low"}, {"type", "trailer"}},
                    QJsonObject{{"source", "b"}, {"type", "Trailer"}}},
         QUrl("https://video.example/watch?v=b")},
        {QJsonArray{}, std::nullopt},
        // A key that does not make an address as written gives no trailer.
        {QJsonArray{QJsonObject{{"source", "170 min"}, {"type", "Trailer"}}}, std::nullopt},
        {QJsonArray{QJsonObject{{"source", "a%zz"}}}, std::nullopt},
        {QJsonArray{QJsonObject{{"source", "a%20b"}}}, std::nullopt}, // reads as "a b" once decoded
    };
    for (const auto& c : cases) {
        const MetadataDetails d = detailsWith({{"name", "T"}, {"trailers", c.trailers}}, MediaKind::Movie);
        // Prints the list, because the rows have no names to tell them apart.
        EXPECT_EQ(d.trailerURL, c.url) << QJsonDocument(c.trailers).toJson().toStdString();
    }
}

TEST_F(CinemetaTest, IdsStayOneSegment) {
    server.setFallback(
        [](const FakeHttpServer::Request&) { return Reply::json(R"({"meta":{"id":"served","name":"X"}})"); });
    // Slashes, the question mark and the hash must all be escaped, or this id would climb to
    // another path or add a query. The dots may stay, since between escaped slashes they are not
    // segments of their own.
    run(provider().details("tt1/../../catalog?x=1#y", MediaKind::Movie));
    // With ".json" added, ".." becomes the segment "...json", which no longer means the parent
    // directory.
    run(provider().details("..", MediaKind::Show));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].rawPath, "/meta/movie/tt1%2F..%2F..%2Fcatalog%3Fx=1%23y.json");
    EXPECT_TRUE(requests[0].query.isEmpty());
    EXPECT_EQ(requests[1].path, "/meta/series/...json");
    EXPECT_EQ(run(provider().details("tt2", MediaKind::Movie)).id, "served"); // the document's id
}

TEST(CinemetaDatesTest, ParseDate) {
    // A full time with an offset is turned into UTC, so 02:00 at +02:00 is midnight, and
    // milliseconds are kept. A time without a zone is dropped and its day used. Month 13 fails as
    // a time and as a day, so it gives no date.
    const struct {
        const char* text;
        std::optional<QDateTime> date;
    } cases[] = {
        {"2008-01-20T02:00:00Z", QDateTime(QDate(2008, 1, 20), QTime(2, 0), Qt::UTC)},
        {"2008-01-20T02:00:00+02:00", QDateTime(QDate(2008, 1, 20), QTime(0, 0), Qt::UTC)},
        {"2008-01-20T02:00:00.250Z", QDateTime(QDate(2008, 1, 20), QTime(2, 0, 0, 250), Qt::UTC)},
        {"2008-01-20", QDateTime(QDate(2008, 1, 20), QTime(0, 0), Qt::UTC)},
        {"2008-01-20T02:00", QDateTime(QDate(2008, 1, 20), QTime(0, 0), Qt::UTC)}, // falls back to the day
        {"2008-13-20T02:00:00Z", std::nullopt},
        {"20/01/2008", std::nullopt},
        {"", std::nullopt},
    };
    // QDateTime equality compares moments in time, so these checks fix the instant and not the
    // time zone the result is stored in.
    for (const auto& c : cases)
        EXPECT_EQ(CinemetaProvider::parseDate(c.text), c.date) << c.text;
}
