/*
 * Runs the TVmaze client against a local fake server: a test registers a JSON answer, calls search
 * or details, and compares the mapped fields and the recorded request. The client handles shows
 * only, so calls for films must fail before a request is sent. A details call takes the show, its
 * episodes and its cast from one answer, where the last two sit under _embedded. The helpers give
 * full records, and tests remove or replace single fields to reach the fallbacks.
 */
#include "WebTestSupport.h"

#include "metadata/TVMazeProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace web_test;
using Reply = FakeHttpServer::Reply;

namespace {

// Search is answered with a bare array and details with an object, so both have to be accepted. A
// value of another type would come out as an empty object.
QByteArray json(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject image(int n) {
    return {{"medium",
             QStringLiteral("https://static.tvmaze.com/uploads/images/medium_portrait/1/%1.jpg").arg(n)},
            {"original",
             QStringLiteral("https://static.tvmaze.com/uploads/images/original_untouched/1/%1.jpg").arg(n)}};
}

// The summary carries HTML tags and an escaped ampersand, which the mapping has to turn into plain
// text. The id also numbers the image, so show 100 has 100.jpg.
QJsonObject show(int id, const QString& name) {
    return {{"id", id},
            {"url", QStringLiteral("https://www.tvmaze.com/shows/%1").arg(id)},
            {"name", name},
            {"type", "Scripted"},
            {"language", "English"},
            {"genres", QJsonArray{"Drama", "Crime", "Thriller"}},
            {"status", "Ended"},
            {"runtime", 60},
            {"averageRuntime", 60},
            {"premiered", "2008-01-20"},
            {"ended", "2013-09-29"},
            {"officialSite", "http://www.amc.com/shows/breaking-bad"},
            {"schedule", QJsonObject{{"time", "22:00"}, {"days", QJsonArray{"Sunday"}}}},
            {"rating", QJsonObject{{"average", 9.2}}},
            {"weight", 98},
            {"network", QJsonObject{{"id", 20}, {"name", "AMC"}}},
            {"webChannel", QJsonValue::Null},
            {"image", image(id)},
            {"summary", "<p><b>Brackish Bay</b> follows a pilot &amp; his partner.</p>"},
            {"updated", 1704794122},
            {"_links", QJsonObject{{"self", QJsonObject{{"href", "https://api.tvmaze.com/shows/169"}}}}}};
}

// Season, number and name can be passed as null, which is how the tests reach the numbering and
// title rules.
QJsonObject episode(QJsonValue season, QJsonValue number, QJsonValue name) {
    return {{"id", 12192},        {"name", name},
            {"season", season},   {"number", number},
            {"type", "regular"},  {"airdate", "2008-01-20"},
            {"airtime", "22:00"}, {"airstamp", "2008-01-21T03:00:00+00:00"},
            {"runtime", 60},      {"rating", QJsonObject{{"average", 8.2}}},
            {"image", image(7)},  {"summary", "<p>Warren Wolfe, a ferry pilot.</p>"}};
}

QJsonObject castMember(QJsonValue person) {
    return {{"person", person},
            {"character", QJsonObject{{"name", "Someone"}}},
            {"self", false},
            {"voice", false}};
}

class TVMazeTest : public WebTest {
protected:
    TVMazeProvider provider() const {
        CatalogueAddresses a;
        a.tvmaze = server.baseUrl();
        return TVMazeProvider(a);
    }
    FakeHttpServer server;
};

} // namespace

TEST_F(TVMazeTest, FilmsAreRefusedWithoutARequest) {
    const auto search = failureAs<MetadataError>(provider().search({"Hark", 1995, MediaKind::Movie}));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->kind(), MetadataError::Case::notSupported);
    // Search and details give different texts: only the one for search names other sources to
    // switch to.
    EXPECT_EQ(search->errorDescription(),
              "TVmaze indexes TV only. Switch to Cinemeta or TMDB in Settings to match films.");
    const auto details = failureAs<MetadataError>(provider().details("169", MediaKind::Movie));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->errorDescription(), "TVmaze indexes TV only.");
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(TVMazeTest, SearchRequestAndMapping) {
    // Ids run from 100 to 124. The first 20 hits stay, so the last one is 119.
    QJsonArray hits;
    for (int i = 0; i < 25; ++i)
        hits.append(QJsonObject{{"score", 0.9 - i * 0.01},
                                {"show", show(100 + i, QStringLiteral("Show %1").arg(i))}});
    // Reaches three fallbacks at once: no premiere date gives no year, no summary gives an empty
    // overview, and a null original image gives way to the medium one.
    QJsonObject bare = show(101, "Bare");
    bare.remove("premiered");
    bare.remove("summary");
    bare["image"] =
        QJsonObject{{"medium", "https://static.tvmaze.com/m.jpg"}, {"original", QJsonValue::Null}};
    hits[1] = QJsonObject{{"score", 0.5}, {"show", bare}};
    QJsonObject noImage = show(102, "No image");
    noImage["image"] = QJsonValue::Null;
    hits[2] = QJsonObject{{"score", 0.5}, {"show", noImage}};
    server.route("GET", "/search/shows", Reply::json(json(hits)));

    const auto found = run(provider().search({"Bar & Bench: QRS + more", 1999, MediaKind::Show}));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().front();
    // The year 1999 is not sent, and the title arrives as a single item in spite of its ampersand
    // and plus sign, which would be misread if they were not escaped.
    ASSERT_EQ(request.query.size(), 1);
    EXPECT_EQ(request.query[0].first, "q");
    EXPECT_EQ(request.query[0].second, "Bar & Bench: QRS + more");

    ASSERT_EQ(found.size(), 20);
    EXPECT_EQ(found[0].id, "100");
    EXPECT_EQ(found[0].title, "Show 0");
    EXPECT_EQ(found[0].year, QStringLiteral("2008"));
    EXPECT_EQ(found[0].poster,
              QStringLiteral("https://static.tvmaze.com/uploads/images/original_untouched/1/100.jpg"));
    EXPECT_EQ(found[0].overview, "Brackish Bay follows a pilot & his partner.");
    EXPECT_EQ(found[0].kind, MediaKind::Show);
    EXPECT_FALSE(found[0].sourceLabel);
    EXPECT_FALSE(found[1].year);
    EXPECT_EQ(found[1].overview, "");
    EXPECT_EQ(found[1].poster, QStringLiteral("https://static.tvmaze.com/m.jpg"));
    EXPECT_FALSE(found[2].poster);
    EXPECT_EQ(found[19].id, "119");

    server.route("GET", "/search/shows", Reply::json("[]"));
    EXPECT_TRUE(run(provider().search({"nothing", std::nullopt, MediaKind::Show})).isEmpty());
}

TEST_F(TVMazeTest, DetailsRequestAndMapping) {
    QJsonObject s = show(169, "Brackish Bay");
    QJsonArray cast;
    // Of the 15 entries, number 3 has a null person and number 5 will get a person without a name.
    // Both are skipped before the count to 12, so the kept names are Actor 0, 1, 2, 4 and 6 to 13.
    for (int i = 0; i < 15; ++i)
        cast.append(castMember(
            i == 3 ? QJsonValue(QJsonValue::Null)
                   : QJsonValue(QJsonObject{{"id", i}, {"name", QStringLiteral("Actor %1").arg(i)}})));
    cast[5] = castMember(QJsonObject{{"id", 5}}); // a person without a name
    // A null name gives the title Episode, and month 13 makes the date invalid, so the episode is
    // kept without an air date.
    QJsonObject unnamed = episode(1, 3, QJsonValue::Null);
    unnamed.remove("image");
    unnamed.remove("summary");
    unnamed["airdate"] = "2008-13-01";
    unnamed["rating"] = QJsonObject{{"average", QJsonValue::Null}};
    // Eight episodes go in and six come out, sorted by season and number. Those numbered null and
    // 0 are dropped. A null season counts as season 1, so the fifth one becomes 1x4, while season
    // 0 is a season like the others and stays.
    s["_embedded"] = QJsonObject{
        {"episodes",
         QJsonArray{episode(2, 1, "Three Ninety-Three"), episode(1, 2, "Dog's on the Mat..."),
                    episode(1, 1, "Pilot"), episode(1, QJsonValue::Null, "Special without number"),
                    episode(QJsonValue::Null, 4, "No season"), episode(0, 1, "Minisode"), unnamed,
                    episode(1, 0, "Number zero")}},
        {"cast", cast}};
    server.route("GET", "/shows/169", Reply::json(json(s)));

    const MetadataDetails d = run(provider().details("169", MediaKind::Show));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().front();
    // The same query name appears twice, so the items are compared as a list; a map with unique
    // keys would keep only one.
    EXPECT_EQ(request.query,
              (QList<std::pair<QString, QString>>{{"embed[]", "episodes"}, {"embed[]", "cast"}}));

    EXPECT_EQ(d.id, "169");
    EXPECT_EQ(d.title, "Brackish Bay");
    EXPECT_EQ(d.year, QStringLiteral("2008"));
    EXPECT_EQ(d.overview, "Brackish Bay follows a pilot & his partner.");
    EXPECT_EQ(d.genres, (QStringList{"Drama", "Crime", "Thriller"}));
    EXPECT_EQ(d.rating, 9.2);
    EXPECT_FALSE(d.voteCount);
    EXPECT_EQ(d.poster,
              QStringLiteral("https://static.tvmaze.com/uploads/images/original_untouched/1/169.jpg"));
    // The original image serves as both poster and backdrop. DetailsFallbacks shows that the
    // medium one is used for the poster alone.
    EXPECT_EQ(d.backdrop, d.poster);
    EXPECT_FALSE(d.logo);
    ASSERT_EQ(d.cast.size(), 12); // the first 12 of the 13 named people
    EXPECT_EQ(d.cast[3], "Actor 4");
    EXPECT_EQ(d.cast[4], "Actor 6");
    EXPECT_EQ(d.cast.back(), "Actor 13");
    EXPECT_EQ(d.runtime, QStringLiteral("60 min"));
    // The official site of the show fills the trailer field.
    EXPECT_EQ(d.trailerURL, QUrl("http://www.amc.com/shows/breaking-bad"));

    QStringList ids;
    for (const auto& e : d.episodes)
        ids.append(e.id());
    EXPECT_EQ(ids, (QStringList{"0x1", "1x1", "1x2", "1x3", "1x4", "2x1"}));
    const EpisodeInfo& pilot = d.episodes[1];
    EXPECT_EQ(pilot.title, "Pilot");
    EXPECT_EQ(pilot.overview, "Warren Wolfe, a ferry pilot.");
    EXPECT_EQ(pilot.thumbnail,
              QStringLiteral("https://static.tvmaze.com/uploads/images/original_untouched/1/7.jpg"));
    EXPECT_EQ(pilot.airDate, QDateTime(QDate(2008, 1, 20), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(pilot.rating, 8.2);
    const EpisodeInfo& third = d.episodes[3];
    EXPECT_EQ(third.title, "Episode");
    EXPECT_EQ(third.overview, "");
    EXPECT_FALSE(third.thumbnail);
    EXPECT_FALSE(third.airDate);
    EXPECT_FALSE(third.rating);
    EXPECT_EQ(d.episodes[4].title, "No season");
}

TEST_F(TVMazeTest, DetailsFallbacks) {
    QJsonObject s = show(7, "Sparse");
    // averageRuntime is still 60 here, so the absent runtime below shows that it is not used as a
    // substitute.
    s.remove("runtime");
    s["image"] = QJsonObject{{"medium", "https://static.tvmaze.com/m.jpg"}};
    s["rating"] = QJsonObject{{"average", QJsonValue::Null}};
    s["officialSite"] = "javascript:alert(1)";
    s.remove("genres");
    server.route("GET", "/shows/7", Reply::json(json(s)));
    const MetadataDetails d = run(provider().details("7", MediaKind::Show));
    EXPECT_EQ(d.poster, QStringLiteral("https://static.tvmaze.com/m.jpg"));
    EXPECT_FALSE(d.backdrop);
    EXPECT_FALSE(d.rating);
    EXPECT_FALSE(d.runtime);
    EXPECT_FALSE(d.trailerURL); // only http and https sites are kept
    EXPECT_TRUE(d.genres.isEmpty());
    // The answer has no _embedded part at all, and the call still succeeds with empty lists.
    EXPECT_TRUE(d.cast.isEmpty());
    EXPECT_TRUE(d.episodes.isEmpty());
}

TEST_F(TVMazeTest, IdsAndFailures) {
    server.setFallback([](const FakeHttpServer::Request&) { return Reply::json(R"({"id":1,"name":"X"})"); });
    // As one escaped segment the id stays below /shows/. Taken as written, it would climb out of
    // that path and become a search request, with the part from the hash sign on cut off.
    run(provider().details("1/../search/shows?q=x#y", MediaKind::Show));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().front().rawPath, "/shows/1%2F..%2Fsearch%2Fshows%3Fq=x%23y");

    // Two dots hold no character that escaping would change and would still mean the parent path,
    // so the id is refused before sending and the count stays at 1.
    const auto dots = failureAs<TransportError>(provider().details("..", MediaKind::Show));
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->code(), TransportError::Code::unsupportedURL);
    EXPECT_EQ(server.requestCount(), 1);

    server.route("GET", "/shows/404", Reply::json(R"({"name":"Not Found","status":404})", 404));
    const auto missing = failureAs<MetadataError>(provider().details("404", MediaKind::Show));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorDescription(), "The metadata service returned HTTP 404.");

    // The id has to be a JSON number; the text "9" is not converted.
    server.route("GET", "/shows/9", Reply::json(R"({"id":"9","name":"X"})"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().details("9", MediaKind::Show)));
    // A hit without its show fails the whole search instead of being skipped.
    server.route("GET", "/search/shows", Reply::json(R"([{"score":1}])"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().search({"x", std::nullopt, MediaKind::Show})));
}
