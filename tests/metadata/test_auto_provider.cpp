/*
 * Runs AutoProvider against three local servers that play Cinemeta, TVmaze and TMDB, and checks
 * how it routes ids, merges searches, and fills gaps in one catalogue's details from the others.
 * Small builders make the JSON replies, and the fixture registers them as routes and hands the
 * servers' addresses to the provider. Tests set up their routes first, run the coroutine to its
 * end, then compare both the result and the requests each server received. Those request counts
 * rely on the web cache being cleared before each test.
 */
#include "WebTestSupport.h"

#include "metadata/AutoProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

using namespace web_test;
using Reply = FakeHttpServer::Reply;
using Origin = MetadataSource;

namespace {

// Only arrays and objects can form a document here. Any other value would come out as an empty
// object, because toObject() falls back to one.
QByteArray json(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Catalogue replies, in each service's own shape.
QJsonObject cinemetaHit(const QString& id, const QString& name, const QString& year) {
    return {{"id", id},
            {"type", "series"},
            {"name", name},
            {"releaseInfo", year},
            {"poster", "https://cm/" + id + ".jpg"}};
}
// The fixed overview, rating and date differ from what the TVmaze builder sends, so a test can
// tell from a merged episode which catalogue supplied a value.
QJsonObject cinemetaVideo(int season, int number, const QString& name, const QString& thumbnail = {}) {
    QJsonObject v{{"id", QStringLiteral("tt:%1:%2").arg(season).arg(number)},
                  {"season", season},
                  {"number", number},
                  {"released", "2010-01-01T00:00:00.000Z"},
                  {"overview", "cm overview"},
                  {"rating", "7.0"}};
    // An empty name or thumbnail leaves the key out altogether, so the reply has a missing field
    // and not an empty one.
    if (!name.isEmpty()) v["name"] = name;
    if (!thumbnail.isEmpty()) v["thumbnail"] = thumbnail;
    return v;
}
QJsonObject tvmazeShow(int id, const QString& name, const QString& premiered) {
    return {{"id", id},
            {"name", name},
            {"premiered", premiered},
            {"summary", "<p>tv summary</p>"},
            {"genres", QJsonArray{"Drama"}},
            {"image", QJsonObject{{"medium", "https://tv/m.jpg"}, {"original", "https://tv/o.jpg"}}},
            {"rating", QJsonObject{{"average", 8.0}}}};
}
// Has no thumbnail and no rating, and without a summary no overview either. These are the gaps
// that the completion tests expect another catalogue to fill.
QJsonObject tvmazeEpisode(int season, int number, const QString& name, bool withSummary = true) {
    QJsonObject e{{"season", season}, {"number", number}, {"name", name}, {"airdate", "2008-01-20"}};
    if (withSummary) e["summary"] = "<p>tv episode</p>";
    return e;
}
QJsonObject tmdbResult(int id, const QString& title, const QString& date) {
    return {
        {"id", id}, {"title", title}, {"release_date", date}, {"poster_path", "/p.jpg"}, {"overview", "db"}};
}

class AutoProviderTest : public WebTest {
protected:
    // The TMDB address carries the "/3" prefix, so its routes must begin with it too. The image
    // and video addresses belong to none of the fake servers: tests only compare the links built
    // from them.
    CatalogueAddresses addresses() const {
        CatalogueAddresses a;
        a.cinemeta = cinemeta.baseUrl();
        a.tvmaze = tvmaze.baseUrl();
        a.tmdb = QUrl(tmdb.baseUrl().toString() + "/3");
        a.tmdbImages = QUrl("https://img/t/p/");
        a.videoSite = QUrl("https://video.example");
        return a;
    }
    // Without a key the provider leaves TMDB out of its searches and its completion of shows.
    AutoProvider provider(const QString& key = {}) const { return AutoProvider(key, addresses()); }

    // The text goes into the route unescaped, so a title with a space is registered as
    // "search=Brackish Bay.json".
    void cinemetaSearch(const QString& type, const QString& text, const QJsonArray& metas) {
        cinemeta.route("GET", "/catalog/" + type + "/top/search=" + text + ".json",
                       Reply::json(json(QJsonObject{{"metas", metas}})));
    }
    void cinemetaMeta(const QString& type, const QString& id, const QJsonObject& meta) {
        cinemeta.route("GET", "/meta/" + type + "/" + id + ".json",
                       Reply::json(json(QJsonObject{{"meta", meta}})));
    }
    // The route holds the path alone. Query values such as the key or the year play no part in
    // matching and are checked on the recorded requests.
    void tmdbSearch(const QString& kind, const QJsonArray& results) {
        tmdb.route("GET", "/3/search/" + kind,
                   Reply::json(json(QJsonObject{{"page", 1}, {"results", results}})));
    }
    static QStringList ids(const QList<MetadataCandidate>& hits) {
        QStringList out;
        for (const auto& h : hits)
            out.append(h.id);
        return out;
    }
    // Joins each episode's id and title, for example "1x2 Fibs", so one list comparison covers
    // numbering, titles and order.
    static QStringList titles(const QList<EpisodeInfo>& episodes) {
        QStringList out;
        for (const auto& e : episodes)
            out.append(e.id() + " " + e.title);
        return out;
    }

    // One server for each catalogue lets a test count requests separately and prove that a
    // catalogue was not asked at all.
    FakeHttpServer cinemeta;
    FakeHttpServer tvmaze;
    FakeHttpServer tmdb;
};

} // namespace

// Only the three lower-case tags are recognised, and just the tag is cut off: "cinemeta:tt1:2:3"
// leaves "tt1:2:3". Any other id, including "TMDB:1396" and the empty one, goes whole to Cinemeta.
// A tag with nothing behind it still selects its catalogue.
TEST(AutoProviderRouteTest, TaggedAndUntaggedIds) {
    const struct {
        const char* id;
        Origin origin;
        const char* rest;
    } cases[] = {
        {"cinemeta:tt0900001", Origin::Cinemeta, "tt0900001"},
        {"tvmaze:169", Origin::TVmaze, "169"},
        {"tmdb:1396", Origin::TMDB, "1396"},
        {"tmdb:", Origin::TMDB, ""},
        {"cinemeta:tt1:2:3", Origin::Cinemeta, "tt1:2:3"},
        {"tt0900001", Origin::Cinemeta, "tt0900001"},
        {"imdb:tt1:2", Origin::Cinemeta, "imdb:tt1:2"},
        {"TMDB:1396", Origin::Cinemeta, "TMDB:1396"},
        {"", Origin::Cinemeta, ""},
    };
    for (const auto& c : cases) {
        const auto [origin, rest] = AutoProvider::route(c.id);
        EXPECT_EQ(origin, c.origin) << c.id;
        EXPECT_EQ(rest, c.rest) << c.id;
    }
}

TEST_F(AutoProviderTest, FilmSearchMergesCinemetaThenTMDB) {
    // The third hit repeats the first one's title and year under another id. It is dropped from
    // the merged list.
    cinemetaSearch("movie", "Alder",
                   {cinemetaHit("tt1", "Alder", "1979"), cinemetaHit("tt2", "Alders", "1986"),
                    cinemetaHit("tt3", "Alder", "1979"), cinemetaHit("tt4", "Alder", "2003")});
    tmdbSearch("movie", {tmdbResult(348, "Alder", "1979-05-25"), tmdbResult(679, "Alders", "1986-07-18")});

    const auto hits = run(provider("key").search({"Alder", 1979, MediaKind::Movie}));
    // Hits that match both title and year lead, Cinemeta's before TMDB's, and the rest follow in
    // the same catalogue order. Equal films from different catalogues both stay, as "cinemeta:tt1"
    // and "tmdb:348" show.
    EXPECT_EQ(ids(hits),
              (QStringList{"cinemeta:tt1", "tmdb:348", "cinemeta:tt2", "cinemeta:tt4", "tmdb:679"}));
    EXPECT_EQ(hits[0].sourceLabel, QStringLiteral("Cinemeta"));
    EXPECT_EQ(hits[1].sourceLabel, QStringLiteral("TMDB"));
    EXPECT_EQ(hits[1].title, "Alder");
    EXPECT_EQ(hits[1].poster, QStringLiteral("https://img/t/p/w500/p.jpg"));
    EXPECT_EQ(tvmaze.requestCount(), 0);

    // Without a key TMDB is not asked; with TMDB failing the list is Cinemeta's.
    const auto keyless = run(provider().search({"Alder", 1979, MediaKind::Movie}));
    EXPECT_EQ(ids(keyless), (QStringList{"cinemeta:tt1", "cinemeta:tt2", "cinemeta:tt4"}));
    // The single request is the one from the first search, so the search without a key added none.
    EXPECT_EQ(tmdb.requestCount(), 1);
    tmdb.route("GET", "/3/search/movie", Reply::json("{}", 500));
    // Without the first answer in the web cache: the session could otherwise serve it again.
    Web::session()->cache()->clear();
    EXPECT_EQ(ids(run(provider("key").search({"Alder", 1979, MediaKind::Movie}))), ids(keyless));
}

TEST_F(AutoProviderTest, ShowSearchPutsTVmazeFirst) {
    tvmaze.route("GET", "/search/shows",
                 Reply::json(json(QJsonArray{
                     QJsonObject{{"score", 1}, {"show", tvmazeShow(1, "Dusk", "2017-12-01")}},
                     QJsonObject{{"score", 0.5}, {"show", tvmazeShow(2, "Dusk Matter", "2015-06-12")}}})));
    cinemetaSearch("series", "Dusk", {cinemetaHit("tt5700002", "Dusk", "2017\u20132020")});
    // TMDB answers properly but with no hits, so it is asked and adds nothing to the list.
    tmdbSearch("tv", {});
    const auto hits = run(provider("key").search({"Dusk", std::nullopt, MediaKind::Show}));
    // Both shows titled exactly "Dusk" come before "Dusk Matter", with TVmaze ahead of Cinemeta
    // among them.
    EXPECT_EQ(ids(hits), (QStringList{"tvmaze:1", "cinemeta:tt5700002", "tvmaze:2"}));
    EXPECT_EQ(hits[0].sourceLabel, QStringLiteral("TVmaze"));
    EXPECT_EQ(hits[0].kind, MediaKind::Show);
    ASSERT_EQ(tvmaze.requestCount(), 1);
    EXPECT_EQ(tvmaze.requests().front().queryValue("q"), "Dusk");
}

// All three catalogues answer with status 500 and a body that is not JSON. The search must still
// end normally with an empty list, after three requests in total.
TEST_F(AutoProviderTest, SearchNeverFails) {
    for (FakeHttpServer* s : {&cinemeta, &tvmaze, &tmdb})
        s->setFallback([](const FakeHttpServer::Request&) { return Reply::json("oops", 500); });
    EXPECT_TRUE(run(provider("key").search({"Dusk", std::nullopt, MediaKind::Show})).isEmpty());
    EXPECT_EQ(cinemeta.requestCount() + tvmaze.requestCount() + tmdb.requestCount(), 3);
}

TEST_F(AutoProviderTest, DetailsRouting) {
    // A TMDB id without a key fails before any request; a key of one blank is a key.
    const auto missing = failureAs<MetadataError>(provider().details("tmdb:603", MediaKind::Movie));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), MetadataError::Case::missingKey);
    EXPECT_EQ(tmdb.requestCount(), 0);

    tmdb.route("GET", "/3/movie/603", Reply::json(R"({"title":"The Mosaic","release_date":"1999-03-30"})"));
    const MetadataDetails mosaic = run(provider(" ").details("tmdb:603", MediaKind::Movie));
    EXPECT_EQ(mosaic.id, "tmdb:603");
    EXPECT_EQ(mosaic.title, "The Mosaic");
    ASSERT_EQ(tmdb.requestCount(), 1);
    // The blank key reaches the server unchanged. It is not trimmed, which would have turned it
    // into no key.
    EXPECT_EQ(tmdb.requests().front().queryValue("api_key"), " ");

    // TVmaze has no films, so asking it for one ends with an error that names the reason.
    const auto film = failureAs<MetadataError>(provider().details("tvmaze:169", MediaKind::Movie));
    ASSERT_TRUE(film);
    EXPECT_EQ(film->errorDescription(), "TVmaze indexes TV only.");

    // Answers whatever path is asked for, so the path has to be checked on the recorded request.
    // The reply includes a video to show that a film does not receive episodes from it.
    cinemeta.setFallback([](const FakeHttpServer::Request&) {
        return Reply::json(R"({"meta":{"id":"tt1:2:3","name":"Colons","videos":[{"season":1,"number":1}]}})");
    });
    // An id without a tag goes to Cinemeta with its colons intact, and the result carries the
    // tagged form of that id.
    const MetadataDetails colons = run(provider().details("tt1:2:3", MediaKind::Movie));
    EXPECT_EQ(cinemeta.requests().back().path, "/meta/movie/tt1:2:3.json");
    EXPECT_EQ(colons.id, "cinemeta:tt1:2:3");
    EXPECT_TRUE(colons.episodes.isEmpty()); // a film comes back as the catalogue gave it
    EXPECT_EQ(tvmaze.requestCount(), 0);

    tvmaze.setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}", 404); });
    // An empty id is not caught beforehand: the request goes out to "/shows/", and the 404 reply
    // comes back as a MetadataError.
    const auto empty = failureAs<MetadataError>(provider().details("tvmaze:", MediaKind::Show));
    ASSERT_TRUE(empty);
    EXPECT_EQ(tvmaze.requests().back().path, "/shows/");
}

// The show's own catalogue is TVmaze. Cinemeta then completes the episode list and, in a second
// pass, enriches the show's own fields.
TEST_F(AutoProviderTest, ShowFromTVmazeIsCompletedAndEnriched) {
    QJsonObject show = tvmazeShow(169, "Brackish Bay", "2008-01-20");
    // The titles probe what counts as a placeholder. An empty title and "Episode 5" are replaced,
    // even though the latter is the first episode of its season, while "episode two" and a bare
    // "Episode" are kept as real titles.
    show["_embedded"] = QJsonObject{
        {"episodes", QJsonArray{tvmazeEpisode(1, 1, "Pilot"), tvmazeEpisode(1, 2, ""),
                                tvmazeEpisode(2, 1, "Episode 5"), tvmazeEpisode(2, 2, "episode two"),
                                tvmazeEpisode(3, 1, "Episode"), tvmazeEpisode(3, 2, "Kept", false)}}};
    tvmaze.route("GET", "/shows/169", Reply::json(json(show)));

    // The better match is deliberately second in the list, so taking the first hit would ask for
    // "tt9", which has no details route.
    cinemetaSearch("series", "Brackish Bay",
                   {cinemetaHit("tt9", "Brackish Bays", "2008"),
                    cinemetaHit("tt0900001", "Brackish Bay", "2008\u20132013")});
    cinemetaMeta(
        "series", "tt0900001",
        QJsonObject{
            {"id", "tt0900001"},
            {"name", "Brackish Bay"},
            {"imdbRating", "9.5"},
            {"background", "https://cm/back.jpg"},
            {"logo", "https://cm/logo.jpg"},
            {"cast", QJsonArray{"Orin Castellan"}},
            {"trailers", QJsonArray{QJsonObject{{"source", "bayTrailer"}, {"type", "Trailer"}}}},
            {"videos", QJsonArray{cinemetaVideo(1, 1, "Pilot (cm)", "https://cm/1x1.jpg"),
                                  cinemetaVideo(1, 2, "Dog's on the Mat...", "https://cm/1x2.jpg"),
                                  cinemetaVideo(2, 1, "Three Ninety-Three"), cinemetaVideo(2, 2, "Toasted"),
                                  cinemetaVideo(3, 1, "No Pasa"), cinemetaVideo(3, 2, "Barco sin Nombre"),
                                  cinemetaVideo(4, 1, "Tin Opener", "https://cm/4x1.jpg"),
                                  cinemetaVideo(4, 2, "Thirty-Nine Notch")}}});

    const MetadataDetails d = run(provider().details("tvmaze:169", MediaKind::Show));
    EXPECT_EQ(d.id, "tvmaze:169");
    EXPECT_EQ(titles(d.episodes), (QStringList{"1x1 Pilot", "1x2 Dog's on the Mat...",
                                               "2x1 Three Ninety-Three", "2x2 episode two", "3x1 Episode",
                                               "3x2 Kept", "4x1 Tin Opener", "4x2 Thirty-Nine Notch"}));
    EXPECT_EQ(d.episodes[0].overview, "tv episode");  // present values stay
    EXPECT_EQ(d.episodes[5].overview, "cm overview"); // empty ones are filled
    // TVmaze's episodes came without thumbnail or rating, so both are taken from Cinemeta although
    // the title "Pilot" stays.
    EXPECT_EQ(d.episodes[0].thumbnail, QStringLiteral("https://cm/1x1.jpg"));
    EXPECT_EQ(d.episodes[0].rating, 7.0);
    // TVmaze's guide ends with season 3, so the fourth season is added whole from Cinemeta.
    EXPECT_EQ(d.episodes[6].season, 4);

    // Enrichment: TVmaze's backdrop equals its poster, so Cinemeta's replaces it; the rating is Cinemeta's.
    EXPECT_EQ(d.rating, 9.5);
    EXPECT_EQ(d.backdrop, QStringLiteral("https://cm/back.jpg"));
    EXPECT_EQ(d.logo, QStringLiteral("https://cm/logo.jpg"));
    // The link is built from the configured video address and the trailer's "source" value.
    EXPECT_EQ(d.trailerURL, QUrl("https://video.example/watch?v=bayTrailer"));
    EXPECT_EQ(d.cast, QStringList{"Orin Castellan"}); // TVmaze had none
    EXPECT_EQ(d.genres, QStringList{"Drama"});        // TVmaze had some
    EXPECT_EQ(d.poster, QStringLiteral("https://tv/o.jpg"));
    EXPECT_EQ(d.title, "Brackish Bay");

    // One TVmaze request; a search and a details request to Cinemeta for the completion and the
    // same again for the enrichment; no TMDB without a key.
    EXPECT_EQ(tvmaze.requestCount(), 1);
    EXPECT_EQ(cinemeta.requests("/catalog/series/top/search=Brackish Bay.json").size(), 2);
    EXPECT_EQ(cinemeta.requests("/meta/series/tt0900001.json").size(), 2);
    // The total equals the two counts above added together, so Cinemeta was asked for nothing
    // else.
    EXPECT_EQ(cinemeta.requestCount(), 4);
    EXPECT_EQ(tmdb.requestCount(), 0);
}

// Starts with an empty episode list and fills it in two rounds. TVmaze supplies "Whisper" and the
// placeholder "Episode 2". TMDB then replaces the placeholder with "Fibs", leaves "Whisper" alone
// and adds the second season.
TEST_F(AutoProviderTest, ShowFromCinemetaIsCompletedFromTVmazeThenTMDBAndNotEnriched) {
    cinemetaMeta("series", "tt5700002",
                 QJsonObject{{"id", "tt5700002"},
                             {"name", "Dusk"},
                             {"year", "2017\u20132020"},
                             {"videos", QJsonArray{}}}); // no guide of its own
    QJsonObject show = tvmazeShow(17861, "Dusk", "2017-12-01");
    show["_embedded"] = QJsonObject{
        {"episodes", QJsonArray{tvmazeEpisode(1, 1, "Whisper"), tvmazeEpisode(1, 2, "Episode 2")}}};
    tvmaze.route(
        "GET", "/search/shows",
        Reply::json(json(QJsonArray{QJsonObject{{"show", tvmazeShow(17861, "Dusk", "2017-12-01")}}})));
    tvmaze.route("GET", "/shows/17861", Reply::json(json(show)));
    tmdbSearch("tv", {QJsonObject{{"id", 70523}, {"name", "Dusk"}, {"first_air_date", "2017-12-01"}}});
    // Only the season numbers are listed here. The episodes sit behind one further request for
    // each season.
    tmdb.route("GET", "/3/tv/70523",
               Reply::json(json(QJsonObject{{"name", "Dusk"},
                                            {"seasons", QJsonArray{QJsonObject{{"season_number", 1}},
                                                                   QJsonObject{{"season_number", 2}}}}})));
    tmdb.route("GET", "/3/tv/70523/season/1",
               Reply::json(json(QJsonObject{
                   {"episodes", QJsonArray{QJsonObject{{"episode_number", 1}, {"name", "Whisper (db)"}},
                                           QJsonObject{{"episode_number", 2}, {"name", "Fibs"}}}}})));
    tmdb.route("GET", "/3/tv/70523/season/2",
               Reply::json(json(QJsonObject{
                   {"episodes",
                    QJsonArray{QJsonObject{{"episode_number", 1}, {"name", "Openings and Closings"}}}}})));

    const MetadataDetails d = run(provider("key").details("cinemeta:tt5700002", MediaKind::Show));
    EXPECT_EQ(d.id, "cinemeta:tt5700002");
    EXPECT_EQ(titles(d.episodes), (QStringList{"1x1 Whisper", "1x2 Fibs", "2x1 Openings and Closings"}));
    EXPECT_EQ(cinemeta.requestCount(), 1); // no enrichment for a Cinemeta show
    // One search, then one details request for the show it found.
    EXPECT_EQ(tvmaze.requestCount(), 2);
    // The search, the show and its two seasons make four requests.
    EXPECT_EQ(tmdb.requestCount(), 4);
    ASSERT_FALSE(tmdb.requests().isEmpty());
    EXPECT_EQ(tmdb.requests().front().queryValue("first_air_date_year"),
              "2017"); // the follow-up query's year
}

TEST_F(AutoProviderTest, PoorMatchesAndFailuresAreSkipped) {
    // With a single image given, the backdrop is the same as the poster. It would be replaced if
    // the enrichment ran, so the check on it below shows that it did not.
    tvmaze.route("GET", "/shows/1",
                 Reply::json(json(QJsonObject{
                     {"id", 1},
                     {"name", "Lorn"},
                     {"premiered", "2004-09-22"},
                     {"image", QJsonObject{{"original", "https://tv/p.jpg"}}},
                     {"_embedded", QJsonObject{{"episodes", QJsonArray{tvmazeEpisode(1, 1, "Pilot")}}}}})));
    // Cinemeta's only hit starts with the title but is six years off (0.58), and TMDB answers an
    // error: neither contributes.
    cinemetaSearch("series", "Lorn", {cinemetaHit("tt1", "Lorn Girl", "2010")});
    tmdb.setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}", 500); });

    const MetadataDetails d = run(provider("key").details("tvmaze:1", MediaKind::Show));
    EXPECT_EQ(titles(d.episodes), QStringList{"1x1 Pilot"});
    EXPECT_EQ(d.backdrop, QStringLiteral("https://tv/p.jpg")); // no enrichment happened
    // The search went out, but the poor match was dropped before its details were requested.
    EXPECT_TRUE(cinemeta.requests("/meta/series/tt1.json").isEmpty());
    // After the failed search there is no retry and no follow-up request to TMDB.
    EXPECT_EQ(tmdb.requestCount(), 1);
}

TEST_F(AutoProviderTest, CancellingDetailsEndsAsCancelled) {
    // The reply holds no episodes and comes at once, so the provider moves on to Cinemeta, where
    // the slow fallback keeps it waiting.
    tvmaze.route("GET", "/shows/2",
                 Reply::json(json(QJsonObject{{"id", 2}, {"name", "Slow"}, {"premiered", "2001-01-01"}})));
    cinemeta.setFallback(
        [](const FakeHttpServer::Request&) { return Reply::json(R"({"metas":[]})").after(3000); });
    CancelToken cancel;
    // Fires while the provider waits on the three-second reply. The timer needs a running event
    // loop, which the await below provides, and the lambda's copy of the token shares its state
    // with the one passed in.
    QTimer::singleShot(200, [cancel] { cancel.cancel(); });
    // Cancellation has to come through as its own exception. It must not be swallowed like a
    // failing catalogue, which is merely skipped.
    EXPECT_TRUE(failureAs<CancelledError>(provider().details("tvmaze:2", MediaKind::Show, cancel)));
}
