/*
 * Runs the TMDB catalogue client against a local fake HTTP server and checks both the requests it
 * sends and how the JSON answers become search hits and details. The helpers build answer bodies,
 * and a test changes only the fields it is about. The fixture hands out providers whose API
 * address points at its own server. A test registers routes, runs the call to its result or
 * failure, then compares fields and recorded requests. Routes must be in place before the call,
 * because one details call can fetch further addresses by itself.
 */
#include "WebTestSupport.h"

#include "metadata/TMDBProvider.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

using namespace web_test;
using Reply = FakeHttpServer::Reply;
using Items = QList<std::pair<QString, QString>>;

namespace {

// The plain key travels as the api_key query item and the dotted token as a Bearer header, so a
// test picks the one it wants to see in the request.
const QString apiKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString readToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0.sig");

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The id is worked into the poster path, so id 1 gives /poster1.jpg and a test can tell which item
// a poster came from.
QJsonObject searchResult(int id, const QString& title) {
    return {{"adult", false},
            {"backdrop_path", "/back.jpg"},
            {"genre_ids", QJsonArray{18, 80}},
            {"id", id},
            {"original_language", "en"},
            {"original_title", title},
            {"overview", "An overview."},
            {"popularity", 61.4},
            {"poster_path", QStringLiteral("/poster%1.jpg").arg(id)},
            {"release_date", "1999-03-30"},
            {"title", title},
            {"video", false},
            {"vote_average", 8.2},
            {"vote_count", 24000}};
}

QJsonObject results(const QJsonArray& list) {
    return {{"page", 1}, {"results", list}, {"total_pages", 1}, {"total_results", list.size()}};
}

QJsonObject video(const QString& key, const QString& site, const QString& type) {
    return {{"iso_639_1", "en"}, {"iso_3166_1", "US"}, {"name", type}, {"key", key},
            {"site", site},      {"size", 1080},       {"type", type}, {"official", true}};
}

QJsonObject castMember(int i) {
    return {{"adult", false},
            {"gender", 2},
            {"id", 100 + i},
            {"known_for_department", "Acting"},
            {"name", QStringLiteral("Actor %1").arg(i)},
            {"character", "Someone"},
            {"order", i}};
}

// A film answer with credits and videos inside it, as append_to_response asks for. It has 30 cast
// members, more than the 12 that are kept, and a teaser ahead of the trailer, so simply taking the
// first video would give the wrong address.
QJsonObject movieDetail() {
    QJsonArray cast;
    for (int i = 0; i < 30; ++i)
        cast.append(castMember(i));
    return {{"adult", false},
            {"backdrop_path", "/mosaicBack.jpg"},
            {"genres", QJsonArray{QJsonObject{{"id", 28}, {"name", "Action"}},
                                  QJsonObject{{"id", 878}, {"name", "Science Fiction"}}}},
            {"id", 603},
            {"imdb_id", "tt0100003"},
            {"overview", "Set in the 22nd century."},
            {"poster_path", "/mosaic.jpg"},
            {"release_date", "1999-03-30"},
            {"runtime", 136},
            {"title", "The Mosaic"},
            {"vote_average", 8.2},
            {"vote_count", 24000},
            {"credits", QJsonObject{{"cast", cast}, {"crew", QJsonArray{}}}},
            {"videos", QJsonObject{{"results", QJsonArray{video("teaser", "YouTube", "Teaser"),
                                                          video("trailerKey", "YouTube", "Trailer")}}}}};
}

QJsonObject season(int number) {
    return {{"air_date", "2009-02-17"}, {"episode_count", 3},
            {"id", 3000 + number},      {"name", QStringLiteral("Season %1").arg(number)},
            {"season_number", number},  {"vote_average", 0}};
}

// The seasons passed in decide which further requests follow. The run time is a list here, where
// the film answer has a single number, and the video list is empty so that no trailer can be
// found.
QJsonObject showDetail(const QJsonArray& seasons) {
    return {{"backdrop_path", "/bayBack.jpg"},
            {"episode_run_time", QJsonArray{45, 47}},
            {"first_air_date", "2008-01-20"},
            {"genres", QJsonArray{QJsonObject{{"id", 18}, {"name", "Drama"}}}},
            {"id", 1396},
            {"name", "Brackish Bay"},
            {"overview", "A pilot turns to smuggling."},
            {"poster_path", "/bay.jpg"},
            {"seasons", seasons},
            {"vote_average", 8.9},
            {"vote_count", 12000},
            {"credits", QJsonObject{{"cast", QJsonArray{castMember(0)}}}},
            {"videos", QJsonObject{{"results", QJsonArray{}}}}};
}

// Number and name are JSON values rather than an int and a string, so that a test can pass null.
QJsonObject tmdbEpisode(int season, QJsonValue number, QJsonValue name) {
    QJsonObject e{{"air_date", "2008-01-20"},
                  {"episode_number", number},
                  {"id", 62085},
                  {"name", name},
                  {"overview", "Overview."},
                  {"runtime", 58},
                  {"season_number", season},
                  {"show_id", 1396},
                  {"still_path", "/still.jpg"},
                  {"vote_average", 8.2},
                  {"vote_count", 200}};
    return e;
}

// The episodes go in as given, in any order and with gaps, which leaves sorting and filtering to
// the provider.
QJsonObject seasonDetail(int number, const QJsonArray& episodes) {
    return {{"_id", "abc"},         {"air_date", "2008-01-20"},
            {"episodes", episodes}, {"name", QStringLiteral("Season %1").arg(number)},
            {"id", 3572},           {"season_number", number}};
}

class TMDBTest : public WebTest {
protected:
    // The base address ends in /3, which is why the routes in these tests begin with it. The image
    // and video hosts are made up and only appear in the compared results.
    TMDBProvider provider(const QString& credential = apiKey) const {
        CatalogueAddresses a;
        a.tmdb = QUrl(server.baseUrl().toString() + "/3");
        a.tmdbImages = QUrl("https://image.example/t/p/");
        a.videoSite = QUrl("https://video.example");
        return TMDBProvider(credential, a);
    }
    FakeHttpServer server;
};

} // namespace

TEST_F(TMDBTest, CredentialChoosesHeaderOrQueryItem) {
    server.route("GET", "/3/search/movie", Reply::json(json(results({}))));
    run(provider(readToken).search({"Alder", std::nullopt, MediaKind::Movie}));
    run(provider(apiKey).search({"Alder", std::nullopt, MediaKind::Movie}));
    run(provider(" ").search({"Alder", std::nullopt, MediaKind::Movie})); // blanks are a key too
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + readToken.toUtf8());
    // The lists compare in full and in order, so this also shows that no api_key item goes out
    // beside the header.
    EXPECT_EQ(requests[0].query, (Items{{"query", "Alder"}}));
    EXPECT_FALSE(requests[1].hasHeader("Authorization"));
    EXPECT_EQ(requests[1].query, (Items{{"query", "Alder"}, {"api_key", apiKey}}));
    EXPECT_EQ(requests[2].query, (Items{{"query", "Alder"}, {"api_key", " "}}));
}

TEST_F(TMDBTest, EmptyCredential) {
    for (auto error :
         {failureAs<MetadataError>(provider("").search({"Alder", std::nullopt, MediaKind::Movie})),
          failureAs<MetadataError>(provider("").details("603", MediaKind::Movie))}) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), MetadataError::Case::missingKey);
        EXPECT_EQ(error->errorDescription(),
                  "Add your TMDB API key in Settings, or switch to a keyless source.");
    }
    EXPECT_EQ(server.requestCount(), 0);

    // verify() asks anyway, with an empty key, and the service decides.
    server.route("GET", "/3/search/movie",
                 Reply::json(R"({"status_code":7,"status_message":"Invalid API key","success":false})", 401));
    const auto refused = failureAs<MetadataError>(provider("").verify());
    ASSERT_TRUE(refused);
    // The refusal is reported by its HTTP status, not as the missing key that search and details
    // report for the same credential.
    EXPECT_EQ(refused->errorDescription(), "The metadata service returned HTTP 401.");
    ASSERT_EQ(server.requestCount(), 1);
    // verify() is a search for a fixed word, and the api_key item is present even though its value
    // is empty.
    EXPECT_EQ(server.requests().front().query, (Items{{"query", "matrix"}, {"api_key", ""}}));
}

TEST_F(TMDBTest, Verify) {
    server.route("GET", "/3/search/movie", Reply::json(json(results({}))));
    EXPECT_FALSE(failure(provider(readToken).verify()));
    // Routing the same path again has to replace the earlier answer, or the later steps would test
    // nothing new. Here the status is fine but results is a string, so verify() must read the body
    // and not just the status.
    server.route("GET", "/3/search/movie", Reply::json(R"({"results":"nope"})"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().verify()));
    // The key is in no error text.
    server.route("GET", "/3/search/movie", Reply::json("{}", 401));
    const auto error = failureAs<MetadataError>(provider().verify());
    ASSERT_TRUE(error);
    // This credential is part of the request address, so an error text that quoted the address
    // would show it.
    EXPECT_FALSE(error->errorDescription().contains(apiKey));
}

TEST_F(TMDBTest, SearchQueries) {
    server.setFallback([](const FakeHttpServer::Request&) { return Reply::json(json(results({}))); });
    run(provider().search({"Brackish Bay", 2011, MediaKind::Show}));
    run(provider().search({"Hark", 1995, MediaKind::Movie}));
    run(provider().search({"Hark & Dust?", std::nullopt, MediaKind::Movie}));
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].path, "/3/search/tv");
    EXPECT_EQ(r[0].query,
              (Items{{"query", "Brackish Bay"}, {"first_air_date_year", "2011"}, {"api_key", apiKey}}));
    EXPECT_EQ(r[1].path, "/3/search/movie");
    EXPECT_EQ(r[1].query, (Items{{"query", "Hark"}, {"year", "1995"}, {"api_key", apiKey}}));
    // The server gives the title back whole. Unescaped, the ampersand would have ended the query
    // item and turned the rest of the title into another one.
    EXPECT_EQ(r[2].query, (Items{{"query", "Hark & Dust?"}, {"api_key", apiKey}}));
}

TEST_F(TMDBTest, SearchMapping) {
    // Ids run from 1 to 25 and titles from Film 0, so the hit at index i has id i + 1. With 20
    // hits kept, the last is index 19 with id 20.
    QJsonArray list;
    for (int i = 0; i < 25; ++i)
        list.append(searchResult(i + 1, QStringLiteral("Film %1").arg(i)));
    // A film search hit with the fields of a show: name and first_air_date step in for title and
    // release_date. The empty poster path must give no poster, not an address made of the base
    // alone.
    list[1] = QJsonObject{
        {"id", 2}, {"name", "Only a name"}, {"first_air_date", "2008-01-20"}, {"poster_path", ""}};
    list[2] = QJsonObject{{"id", 3}, {"release_date", ""}, {"poster_path", QJsonValue::Null}};
    server.route("GET", "/3/search/movie", Reply::json(json(results(list))));
    const auto hits = run(provider().search({"Film", std::nullopt, MediaKind::Movie}));
    ASSERT_EQ(hits.size(), 20);
    EXPECT_EQ(hits[0].id, "1");
    EXPECT_EQ(hits[0].title, "Film 0");
    EXPECT_EQ(hits[0].year, QStringLiteral("1999"));
    EXPECT_EQ(hits[0].poster, QStringLiteral("https://image.example/t/p/w500/poster1.jpg"));
    EXPECT_EQ(hits[0].overview, "An overview.");
    EXPECT_EQ(hits[0].kind, MediaKind::Movie);
    EXPECT_EQ(hits[1].title, "Only a name");
    EXPECT_EQ(hits[1].year, QStringLiteral("2008"));
    EXPECT_FALSE(hits[1].poster);
    EXPECT_EQ(hits[2].title, "");
    EXPECT_EQ(hits[2].year, QStringLiteral("")); // empty, not absent
    EXPECT_EQ(hits[2].overview, "");
    EXPECT_EQ(hits[19].id, "20");
}

TEST_F(TMDBTest, MovieDetails) {
    server.route("GET", "/3/movie/603", Reply::json(json(movieDetail())));
    const MetadataDetails d = run(provider().details("603", MediaKind::Movie));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().front().query,
              (Items{{"append_to_response", "credits,videos"}, {"api_key", apiKey}}));
    EXPECT_EQ(d.id, "603");
    EXPECT_EQ(d.title, "The Mosaic");
    EXPECT_EQ(d.year, QStringLiteral("1999"));
    EXPECT_EQ(d.overview, "Set in the 22nd century.");
    EXPECT_EQ(d.genres, (QStringList{"Action", "Science Fiction"}));
    EXPECT_EQ(d.rating, 8.2);
    EXPECT_EQ(d.voteCount, 24000);
    EXPECT_EQ(d.poster, QStringLiteral("https://image.example/t/p/w500/mosaic.jpg"));
    EXPECT_EQ(d.backdrop, QStringLiteral("https://image.example/t/p/w1280/mosaicBack.jpg"));
    EXPECT_FALSE(d.logo);
    // Of the 30 members the first 12 stay, Actor 0 to Actor 11.
    ASSERT_EQ(d.cast.size(), 12);
    EXPECT_EQ(d.cast.back(), "Actor 11");
    EXPECT_EQ(d.runtime, QStringLiteral("136 min"));
    EXPECT_EQ(d.trailerURL, QUrl("https://video.example/watch?v=trailerKey"));
    EXPECT_TRUE(d.episodes.isEmpty());
}

TEST_F(TMDBTest, RuntimeAndTrailerRules) {
    // Each row sends only the fields under test. A runtime of 0 is a value, not a gap. Without a
    // runtime, the first entry of episode_run_time counts, so 45 and 60 give 45 min, and an empty
    // list gives none. A YouTube trailer wins over an earlier teaser. A trailer on another site is
    // passed over, and a YouTube video of another type is taken instead. The site name must match
    // in case, and a video without a site is ignored, not an error.
    const struct {
        QJsonObject fields;
        std::optional<QString> runtime;
        std::optional<QUrl> trailer;
    } cases[] = {
        {{{"runtime", 0}}, QStringLiteral("0 min"), std::nullopt},
        {{{"episode_run_time", QJsonArray{45, 60}}}, QStringLiteral("45 min"), std::nullopt},
        {{{"episode_run_time", QJsonArray{}}}, std::nullopt, std::nullopt},
        {{{"videos", QJsonObject{{"results", QJsonArray{video("A", "YouTube", "Teaser"),
                                                        video("B", "YouTube", "Trailer")}}}}},
         std::nullopt,
         QUrl("https://video.example/watch?v=B")},
        {{{"videos", QJsonObject{{"results", QJsonArray{video("T", "Vimeo", "Trailer"),
                                                        video("C", "YouTube", "Featurette")}}}}},
         std::nullopt,
         QUrl("https://video.example/watch?v=C")},
        {{{"videos", QJsonObject{{"results", QJsonArray{video("T", "youtube", "Trailer"),
                                                        QJsonObject{{"key", "nosite"}}}}}}},
         std::nullopt,
         std::nullopt},
        // A key that does not make an address as written gives no trailer.
        {{{"videos", QJsonObject{{"results", QJsonArray{video("170 min", "YouTube", "Trailer")}}}}},
         std::nullopt,
         std::nullopt},
    };
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        server.route("GET", QStringLiteral("/3/movie/%1").arg(id), Reply::json(json(c.fields)));
        const MetadataDetails d = run(provider().details(QString::number(id), MediaKind::Movie));
        EXPECT_EQ(d.runtime, c.runtime) << id;
        EXPECT_EQ(d.trailerURL, c.trailer) << id;
        // The rows give no title or cast, so this also shows that a nearly empty body is still
        // accepted.
        EXPECT_EQ(d.title, "");
        EXPECT_TRUE(d.cast.isEmpty());
    }
}

TEST_F(TMDBTest, ShowGuide) {
    // The list is out of order and holds the number -1, which must not be fetched. That leaves the
    // show itself plus seasons 0, 1, 2 and 3, five requests in all.
    server.route(
        "GET", "/3/tv/1396",
        Reply::json(json(showDetail(QJsonArray{season(2), season(0), season(1), season(-1), season(3)}))));
    server.route("GET", "/3/tv/1396/season/0",
                 Reply::json(json(seasonDetail(0, QJsonArray{tmdbEpisode(0, 1, "Good Owl Bad Owl")}))));
    // Only a number: the season has to come from the request, and the other fields from their
    // defaults.
    QJsonObject bare{{"episode_number", 2}};
    // Answers later than the other seasons, so the right order of episodes cannot come from the
    // order of arrival. Of its five episodes, those numbered 0 and null are dropped, and 3, 1, 2
    // come out sorted.
    server.route(
        "GET", "/3/tv/1396/season/1",
        Reply::json(json(seasonDetail(1, QJsonArray{tmdbEpisode(1, 3, "Third"), tmdbEpisode(1, 1, "Pilot"),
                                                    bare, tmdbEpisode(1, 0, "Zero"),
                                                    tmdbEpisode(1, QJsonValue::Null, "None")})))
            .after(80));
    server.route("GET", "/3/tv/1396/season/2",
                 Reply::json(json(seasonDetail(2, QJsonArray{tmdbEpisode(2, 1, "Three Ninety-Three")}))));
    server.route("GET", "/3/tv/1396/season/3", Reply::json(R"({"success":false,"status_code":34})", 404));

    const MetadataDetails d = run(provider(readToken).details("1396", MediaKind::Show));
    EXPECT_TRUE(server.requests("/3/tv/1396/season/-1").isEmpty());
    EXPECT_EQ(server.requestCount(), 5);
    for (const auto& r : server.requests())
        EXPECT_EQ(r.header("Authorization"), "Bearer " + readToken.toUtf8());
    EXPECT_EQ(d.id, "1396");
    EXPECT_EQ(d.title, "Brackish Bay");
    EXPECT_EQ(d.year, QStringLiteral("2008"));
    EXPECT_EQ(d.runtime, QStringLiteral("45 min"));
    EXPECT_FALSE(d.trailerURL);

    QStringList ids;
    for (const auto& e : d.episodes)
        ids.append(e.id());
    EXPECT_EQ(ids, (QStringList{"0x1", "1x1", "1x2", "1x3", "2x1"})); // season 3 failed and is left out
    const EpisodeInfo& pilot = d.episodes[1];
    EXPECT_EQ(pilot.title, "Pilot");
    EXPECT_EQ(pilot.overview, "Overview.");
    EXPECT_EQ(pilot.thumbnail, QStringLiteral("https://image.example/t/p/w500/still.jpg"));
    // A date without a time becomes midnight UTC, so the result does not depend on the time zone
    // of the machine.
    EXPECT_EQ(pilot.airDate, QDateTime(QDate(2008, 1, 20), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(pilot.rating, 8.2);
    const EpisodeInfo& bareEpisode = d.episodes[2];
    EXPECT_EQ(bareEpisode.season, 1); // the season asked for
    EXPECT_EQ(bareEpisode.title, "Episode");
    EXPECT_EQ(bareEpisode.overview, "");
    EXPECT_FALSE(bareEpisode.thumbnail);
    EXPECT_FALSE(bareEpisode.airDate);
    EXPECT_FALSE(bareEpisode.rating);
}

TEST_F(TMDBTest, ShowWithoutSeasonsMakesOneRequest) {
    // An answer without the seasons key must read like an empty list, with no episodes and no
    // season requests.
    QJsonObject detail = showDetail({});
    detail.remove("seasons");
    server.route("GET", "/3/tv/1", Reply::json(json(detail)));
    EXPECT_TRUE(run(provider().details("1", MediaKind::Show)).episodes.isEmpty());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(TMDBTest, SeasonsGoInBatchesOfFive) {
    QJsonArray seasons;
    for (int n = 1; n <= 23; ++n)
        seasons.append(season(n));
    server.route("GET", "/3/tv/77", Reply::json(json(showDetail(seasons))));
    // The delay depends on the number, so answers within a batch come back out of order: of the
    // first five, season 5 is due first, after 30, and season 4 last, after 70.
    for (int n = 1; n <= 23; ++n)
        server.route(
            "GET", QStringLiteral("/3/tv/77/season/%1").arg(n),
            Reply::json(json(seasonDetail(n, QJsonArray{tmdbEpisode(n, 1, "E")}))).after(30 + (n % 5) * 10));
    const MetadataDetails d = run(provider().details("77", MediaKind::Show));
    EXPECT_EQ(d.episodes.size(), 23);
    EXPECT_EQ(server.requestCount(), 24);
    // Checks the limit from both sides: a higher number would break it, and a lower one would mean
    // that the seasons of a batch are not fetched together. The 23 seasons make four batches of
    // five and one of three.
    EXPECT_EQ(server.maxInFlight(), 5);
    // Batches never overlap: season 6 goes out only after seasons 1 to 5 were all answered.
    const auto order = server.requests();
    QStringList paths;
    for (const auto& r : order)
        paths.append(r.path);
    for (int n = 1; n <= 5; ++n)
        EXPECT_LT(paths.indexOf(QStringLiteral("/3/tv/77/season/%1").arg(n)),
                  paths.indexOf("/3/tv/77/season/6"));
    // Each season has one episode, so strictly rising season numbers mean that the list is sorted
    // and has no duplicates.
    for (int i = 1; i < d.episodes.size(); ++i)
        EXPECT_LT(d.episodes[i - 1].season, d.episodes[i].season);
}

TEST_F(TMDBTest, CancellingEndsTheCallAsCancelled) {
    QJsonArray seasons;
    for (int n = 1; n <= 8; ++n)
        seasons.append(season(n));
    server.route("GET", "/3/tv/5", Reply::json(json(showDetail(seasons))));
    // Season 1 is answered at once and the others after 2000, so the first batch has one finished
    // and four open requests when the cancel comes at 300.
    for (int n = 1; n <= 8; ++n)
        server.route(
            "GET", QStringLiteral("/3/tv/5/season/%1").arg(n),
            Reply::json(json(seasonDetail(n, QJsonArray{tmdbEpisode(n, 1, "E")}))).after(n == 1 ? 0 : 2000));
    CancelToken cancel;
    // The lambda holds its own copy of the token, so the cancel reaches the running call only
    // because copies share their state.
    QTimer::singleShot(300, [cancel] { cancel.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(failureAs<CancelledError>(provider().details("5", MediaKind::Show, cancel)));
    // The bound lies below the 2000 that the open requests need, so the call must end on the
    // cancel without waiting for them.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(server.requests("/3/tv/5/season/6").isEmpty()); // the next batch never started
}

TEST_F(TMDBTest, FailuresPassThrough) {
    server.route("GET", "/3/movie/1", Reply::json(R"({"status_code":34})", 404));
    const auto missing = failureAs<MetadataError>(provider().details("1", MediaKind::Movie));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status(), 404);
    // A field of the wrong type fails the decoding, although the same field may be left out, as
    // the rows of RuntimeAndTrailerRules show.
    server.route("GET", "/3/movie/2", Reply::json(R"({"vote_average":"high"})"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().details("2", MediaKind::Movie)));
    // A search hit needs an id, unlike a details answer, where the empty object below is accepted.
    server.route("GET", "/3/search/tv", Reply::json(R"({"results":[{"title":"no id"}]})"));
    EXPECT_TRUE(failureAs<DecodingError>(provider().search({"x", std::nullopt, MediaKind::Show})));
    // An id stays one path segment.
    server.setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}"); });
    // Left as written, the slash would lead to a different resource and the question mark would
    // start a query. Both must arrive as escapes, %2F and %3F, which is why rawPath is compared.
    run(provider().details("603/videos?x", MediaKind::Movie));
    EXPECT_EQ(server.requests().back().rawPath, "/3/movie/603%2Fvideos%3Fx");
}
