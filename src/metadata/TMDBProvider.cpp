/*
 * Searches TMDB, loads the details of a title with its episode guide, and checks a credential. The
 * public methods hand a copy of the provider to coroutines, which build addresses with url and
 * headers, fetch JSON through Web::getJSON into the structs below, and map those to the shared
 * metadata types. For a series, runDetails makes one request for the title and then lets guide
 * fetch the seasons in batches. A failed title request fails the whole call, while a failed season
 * only leaves its episodes out.
 */
#include "metadata/TMDBProvider.h"

#include "metadata/CatalogueSupport.h"
#include "net/JsonPayload.h"
#include "net/TaskGroup.h"
#include "net/Web.h"

#include <algorithm>

namespace {

// Serves film and series hits alike: films carry title and release_date, series name and
// first_air_date, so each of these is optional and titleOf and year take whichever is there.
struct SearchResult {
    qint64 id = 0;
    std::optional<QString> title;
    std::optional<QString> name;
    std::optional<QString> overview;
    std::optional<QString> posterPath;
    std::optional<QString> releaseDate;
    std::optional<QString> firstAirDate;

    static SearchResult read(const payload::Value& v) {
        const payload::Object o = v.object();
        // Positional initialisation: the reads must stay in the order of the fields. As most are
        // optional strings, a swapped pair would still compile.
        return {o.integer("id"),
                o.optString("title"),
                o.optString("name"),
                o.optString("overview"),
                o.optString("poster_path"),
                o.optString("release_date"),
                o.optString("first_air_date")};
    }
};

struct SearchPayload {
    QList<SearchResult> results;

    static SearchPayload fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            return SearchPayload{root.object().list("results", SearchResult::read)};
        });
    }
};

struct Video {
    QString key;
    std::optional<QString> site;
    std::optional<QString> type;
};

// One shape for the film and the series answer. What an answer leaves out stays nullopt, and
// runDetails chooses the fallback.
struct Detail {
    std::optional<QString> title;
    std::optional<QString> name;
    std::optional<QString> overview;
    std::optional<QString> posterPath;
    std::optional<QString> backdropPath;
    std::optional<QString> releaseDate;
    std::optional<QString> firstAirDate;
    std::optional<double> voteAverage;
    std::optional<qint64> voteCount;
    std::optional<qint64> runtime;
    std::optional<QList<qint64>> episodeRunTime;
    std::optional<QStringList> genres;
    std::optional<QList<qint64>> seasons; // "season_number" of each
    std::optional<QStringList> cast;      // "credits"."cast"[]."name"
    std::optional<QList<Video>> videos;   // "videos"."results"

    static Detail fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            const payload::Object o = root.object();
            Detail d;
            d.title = o.optString("title");
            d.name = o.optString("name");
            d.overview = o.optString("overview");
            d.posterPath = o.optString("poster_path");
            d.backdropPath = o.optString("backdrop_path");
            d.releaseDate = o.optString("release_date");
            d.firstAirDate = o.optString("first_air_date");
            d.voteAverage = o.optNumber("vote_average");
            d.voteCount = o.optInteger("vote_count");
            d.runtime = o.optInteger("runtime");
            d.episodeRunTime =
                o.optList("episode_run_time", [](const payload::Value& v) { return v.integer(); });
            d.genres = o.optList("genres", [](const payload::Value& v) { return v.object().string("name"); });
            d.seasons = o.optList(
                "seasons", [](const payload::Value& v) { return v.object().integer("season_number"); });
            // Credits and videos are nested objects that come only because runDetails asks for
            // them with append_to_response; without them cast and videos stay unset.
            if (auto credits = o.optObject("credits"))
                d.cast = credits->optList("cast",
                                          [](const payload::Value& v) { return v.object().string("name"); });
            if (auto videos = o.optObject("videos"))
                d.videos = videos->optList("results", [](const payload::Value& v) {
                    const payload::Object video = v.object();
                    return Video{video.string("key"), video.optString("site"), video.optString("type")};
                });
            return d;
        });
    }
};

struct Episode {
    std::optional<QString> name;
    std::optional<QString> overview;
    std::optional<qint64> episodeNumber;
    std::optional<qint64> seasonNumber;
    std::optional<QString> stillPath;
    std::optional<QString> airDate;
    std::optional<double> voteAverage;
};

struct SeasonDetail {
    std::optional<QList<Episode>> episodes;

    static SeasonDetail fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            return SeasonDetail{root.object().optList("episodes", [](const payload::Value& v) {
                const payload::Object o = v.object();
                // Positional as well, so these reads follow the field order of Episode.
                return Episode{
                    o.optString("name"),           o.optString("overview"),   o.optInteger("episode_number"),
                    o.optInteger("season_number"), o.optString("still_path"), o.optString("air_date"),
                    o.optNumber("vote_average")};
            })};
        });
    }
};

// Together with url this sends the credential exactly one way: a read token as a bearer header,
// any other key as the api_key query item. Both test isReadToken, and a request needs both
// functions to be authorised in either case.
Web::Headers headers(const TMDBProvider& p) {
    if (p.isReadToken()) return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + p.credential}};
    return {};
}

// The path is expected to be percent-encoded already, which is why callers pass ids through
// pathSegment first. The query is taken by value, so adding the key leaves the caller's list
// unchanged.
QUrl url(const TMDBProvider& p, const QString& encodedPath, catalogue::QueryItems query = {}) {
    if (!p.isReadToken()) query.append({QStringLiteral("api_key"), p.credential});
    return catalogue::appendingPath(p.base, encodedPath, query);
}

// Joins the three parts without adding a slash: imageBase has to end with one and the path has to
// start with one, as in "w500" + "/abc.jpg".
std::optional<QString> image(const TMDBProvider& p, const std::optional<QString>& path, const char* size) {
    if (!path || path->isEmpty()) return std::nullopt;
    return p.imageBase.toString(QUrl::FullyEncoded) + QLatin1String(size) + *path;
}

std::optional<QString> year(const std::optional<QString>& releaseDate,
                            const std::optional<QString>& firstAirDate) {
    // "1999-03-31" gives "1999". Only presence counts here, so a release date wins over a first
    // air date even when it is empty.
    if (releaseDate) return catalogue::firstCharacters(*releaseDate, 4);
    if (firstAirDate) return catalogue::firstCharacters(*firstAirDate, 4);
    return std::nullopt;
}

QString titleOf(const std::optional<QString>& title, const std::optional<QString>& name) {
    return title ? *title : name ? *name : QString();
}

std::optional<QUrl> trailer(const TMDBProvider& p, const std::optional<QList<Video>>& videos) {
    if (!videos) return std::nullopt;
    const QString youTube = QStringLiteral("YouTube");
    // The first YouTube video marked as a trailer wins; failing that, the second pass takes the
    // first YouTube video of whatever type. An absent site compares unequal and is passed over.
    auto found = std::find_if(videos->begin(), videos->end(), [&](const Video& v) {
        return v.site == youTube && v.type == QStringLiteral("Trailer");
    });
    if (found == videos->end())
        found =
            std::find_if(videos->begin(), videos->end(), [&](const Video& v) { return v.site == youTube; });
    if (found == videos->end()) return std::nullopt;
    return catalogue::watchPage(p.videoSite, found->key);
}

// Parameters are values, not references, because the coroutine still uses them after it resumes
// from the request.
QCoro::Task<QList<EpisodeInfo>> season(TMDBProvider p, QString showID, qint64 number, CancelToken cancel) {
    SeasonDetail detail;
    try {
        detail = co_await Web::getJSON<SeasonDetail>(
            url(p, QStringLiteral("tv/") + catalogue::pathSegment(showID) + QStringLiteral("/season/") +
                       QString::number(number)),
            headers(p), cancel);
    } catch (const CancelledError&) {
        // Must come before the catch-all, or a cancelled load would look like a season without
        // episodes.
        throw;
    } catch (...) {
        // A season that does not load adds nothing.
        co_return QList<EpisodeInfo>();
    }
    QList<EpisodeInfo> out;
    for (const Episode& e : detail.episodes.value_or(QList<Episode>())) {
        EpisodeInfo info;
        // An episode without a season number gets the requested one. One without an episode number
        // gets 0, which guide later removes.
        info.season = e.seasonNumber.value_or(number);
        info.number = e.episodeNumber.value_or(0);
        info.title = e.name.value_or(QStringLiteral("Episode"));
        info.overview = e.overview.value_or(QString());
        info.thumbnail = image(p, e.stillPath, "w500");
        if (e.airDate) info.airDate = Web::isoDay(*e.airDate);
        info.rating = e.voteAverage;
        out.append(std::move(info));
    }
    co_return out;
}

// Drops negative season numbers but keeps season 0. Twelve seasons load in batches of 5, 5 and 2,
// and each batch is drained before the next starts, so one guide has at most five season requests
// running.
QCoro::Task<QList<EpisodeInfo>> guide(TMDBProvider p, QString showID, QList<qint64> seasons,
                                      CancelToken cancel) {
    QList<qint64> numbers;
    for (qint64 n : seasons)
        if (n >= 0) numbers.append(n);
    QList<EpisodeInfo> all;
    if (numbers.isEmpty()) co_return all;

    constexpr qsizetype batchSize = 5;
    for (qsizetype start = 0; start < numbers.size(); start += batchSize) {
        cancel.throwIfCancelled();
        TaskGroup<QList<EpisodeInfo>> group(0, cancel);
        for (qint64 n : numbers.mid(start, batchSize))
            group.add([p, showID, n](CancelToken token) { return season(p, showID, n, token); });
        while (auto done = co_await group.next()) {
            // A cancelled child ends the guide instead of leaving a gap that would pass for a
            // season that failed to load.
            if (done->wasCancelled()) throw CancelledError();
            all += done->value();
        }
    }
    // The check in the loop runs only before a batch, so this one covers a cancellation during the
    // last.
    cancel.throwIfCancelled();

    all.removeIf([](const EpisodeInfo& e) { return e.number < 1; });
    // Sorting makes the guide independent of the order in which the seasons finished. Season 0
    // comes first, and entries with equal season and episode numbers keep their relative order.
    std::stable_sort(all.begin(), all.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
        return a.season != b.season ? a.season < b.season : a.number < b.number;
    });
    co_return all;
}

QCoro::Task<QList<MetadataCandidate>> runSearch(TMDBProvider p, MetadataQuery query, CancelToken cancel) {
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not when calling
    // search. No request is sent without a credential.
    if (p.credential.isEmpty()) throw MetadataError::missingKey();
    const bool show = query.kind == MediaKind::Show;
    catalogue::QueryItems items{{QStringLiteral("query"), query.title}};
    // The year filter has a different parameter name for each of the two search endpoints.
    if (query.year)
        items.append({show ? QStringLiteral("first_air_date_year") : QStringLiteral("year"),
                      QString::number(*query.year)});
    const SearchPayload payload = co_await Web::getJSON<SearchPayload>(
        url(p, show ? QStringLiteral("search/tv") : QStringLiteral("search/movie"), items), headers(p),
        cancel);
    QList<MetadataCandidate> out;
    for (const SearchResult& r : payload.results) {
        if (out.size() == 20) break;
        MetadataCandidate c;
        c.id = QString::number(r.id);
        c.title = titleOf(r.title, r.name);
        c.year = year(r.releaseDate, r.firstAirDate);
        c.poster = image(p, r.posterPath, "w500");
        c.overview = r.overview.value_or(QString());
        // Each endpoint returns a single kind, so the hit takes it from the query. It has to be
        // right, as details needs it to choose between "tv/" and "movie/".
        c.kind = query.kind;
        out.append(std::move(c));
    }
    co_return out;
}

QCoro::Task<MetadataDetails> runDetails(TMDBProvider p, QString id, MediaKind kind, CancelToken cancel) {
    if (p.credential.isEmpty()) throw MetadataError::missingKey();
    const bool show = kind == MediaKind::Show;
    // Built before the co_await: GCC 12 mishandles braced lists inside a co_await expression.
    const catalogue::QueryItems items{
        {QStringLiteral("append_to_response"), QStringLiteral("credits,videos")}};
    const QUrl address =
        url(p, (show ? QStringLiteral("tv/") : QStringLiteral("movie/")) + catalogue::pathSegment(id), items);
    const Detail detail = co_await Web::getJSON<Detail>(address, headers(p), cancel);

    MetadataDetails d;
    d.id = id;
    d.title = titleOf(detail.title, detail.name);
    d.year = year(detail.releaseDate, detail.firstAirDate);
    d.overview = detail.overview.value_or(QString());
    d.genres = detail.genres.value_or(QStringList());
    d.rating = detail.voteAverage;
    d.voteCount = detail.voteCount;
    d.poster = image(p, detail.posterPath, "w500");
    d.backdrop = image(p, detail.backdropPath, "w1280");
    // At most the first twelve names, in the order received.
    if (detail.cast) d.cast = detail.cast->mid(0, 12);
    // The title's own runtime goes first; otherwise the first listed episode length is used, so
    // [45, 60] becomes "45 min".
    if (detail.runtime)
        d.runtime = QString::number(*detail.runtime) + QStringLiteral(" min");
    else if (detail.episodeRunTime && !detail.episodeRunTime->isEmpty())
        d.runtime = QString::number(detail.episodeRunTime->front()) + QStringLiteral(" min");
    d.trailerURL = trailer(p, detail.videos);
    // Runs only after the title request, whose answer lists the season numbers. A film keeps an
    // empty episode list.
    if (show) d.episodes = co_await guide(p, id, detail.seasons.value_or(QList<qint64>()), cancel);
    co_return d;
}

// Sends a fixed search and discards the hits: returning normally means the request was accepted
// and its answer parsed, and a failure reaches the caller as the exception getJSON threw.
QCoro::Task<> runVerify(TMDBProvider p, CancelToken cancel) {
    const catalogue::QueryItems items{{QStringLiteral("query"), QStringLiteral("matrix")}};
    const QUrl address = url(p, QStringLiteral("search/movie"), items);
    co_await Web::getJSON<SearchPayload>(address, headers(p), cancel);
}

} // namespace

// Deliberately a plain function: *this is copied into the coroutine's parameter during the call.
// As a coroutine itself it would hold only the this pointer, which could dangle after a
// suspension. The same holds for details and verify.
QCoro::Task<QList<MetadataCandidate>> TMDBProvider::search(MetadataQuery query, CancelToken cancel) const {
    return runSearch(*this, std::move(query), std::move(cancel));
}

QCoro::Task<MetadataDetails> TMDBProvider::details(QString id, MediaKind kind, CancelToken cancel) const {
    return runDetails(*this, std::move(id), kind, std::move(cancel));
}

QCoro::Task<> TMDBProvider::verify(CancelToken cancel) const {
    return runVerify(*this, std::move(cancel));
}
