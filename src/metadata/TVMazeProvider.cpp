/*
 * Looks up TV shows in the TVmaze web API and turns its replies into the app's search hits and
 * show details. The public methods hand a copy of the provider to a coroutine, which refuses
 * films, builds an address under the base, awaits the JSON and converts it. A reply is first read
 * into private structs that mirror its shape, with nearly every field optional; defaults, limits
 * and sorting are applied only in the later mapping. Nothing is kept between calls.
 */
#include "metadata/TVMazeProvider.h"

#include "metadata/CatalogueSupport.h"
#include "net/JsonPayload.h"
#include "net/Web.h"

#include <algorithm>

namespace {

struct Image {
    std::optional<QString> medium;
    std::optional<QString> original;

    static Image read(const payload::Object& o) { return {o.optString("medium"), o.optString("original")}; }
    // The original wins even when both sizes are given; nothing comes back only when both are
    // absent.
    std::optional<QString> best() const { return original ? original : medium; }
};

std::optional<Image> readImage(const payload::Object& o) {
    if (auto image = o.optObject("image")) return Image::read(*image);
    return std::nullopt;
}

// The "average" of an optional "rating" object.
std::optional<double> readRating(const payload::Object& o) {
    if (auto rating = o.optObject("rating")) return rating->optNumber("average");
    return std::nullopt;
}

// Every field may be absent here. runDetails fills the gaps and decides which episodes are kept.
struct Episode {
    std::optional<QString> name;
    std::optional<qint64> season;
    std::optional<qint64> number;
    std::optional<QString> summary;
    std::optional<QString> airdate;
    std::optional<Image> image;
    std::optional<double> rating;

    static Episode read(const payload::Value& v) {
        const payload::Object o = v.object();
        return {o.optString("name"),    o.optInteger("season"), o.optInteger("number"),
                o.optString("summary"), o.optString("airdate"), readImage(o),
                readRating(o)};
    }
};

struct CastMember {
    std::optional<QString> personName; // the "name" of an optional "person"
    // Tells a cast entry with no person object from one whose person has no name; runDetails skips
    // both.
    bool hasPerson = false;

    static CastMember read(const payload::Value& v) {
        const payload::Object o = v.object();
        CastMember c;
        if (auto person = o.optObject("person")) {
            c.hasPerson = true;
            c.personName = person->optString("name");
        }
        return c;
    }
};

struct Show {
    // The id and name are read with the non-optional accessors, unlike the rest of the fields.
    qint64 id = 0;
    QString name;
    std::optional<QString> premiered;
    std::optional<QString> summary;
    std::optional<QStringList> genres;
    std::optional<qint64> runtime;
    std::optional<QString> officialSite;
    std::optional<Image> image;
    std::optional<double> rating;
    // Stays unset when the reply has no "_embedded" object. runSearch doesn't ask for embedded
    // data, and runDetails asks for both lists.
    std::optional<QList<Episode>> episodes; // "_embedded"
    std::optional<QList<CastMember>> cast;  // "_embedded"

    static Show read(const payload::Value& v) {
        const payload::Object o = v.object();
        Show s;
        s.id = o.integer("id");
        s.name = o.string("name");
        s.premiered = o.optString("premiered");
        s.summary = o.optString("summary");
        s.genres = o.optStrings("genres");
        s.runtime = o.optInteger("runtime");
        s.officialSite = o.optString("officialSite");
        s.image = readImage(o);
        s.rating = readRating(o);
        if (auto embedded = o.optObject("_embedded")) {
            s.episodes = embedded->optList("episodes", Episode::read);
            s.cast = embedded->optList("cast", CastMember::read);
        }
        return s;
    }
    static Show fromJson(const QByteArray& bytes) { return payload::parse(bytes, read); }
};

// The search reply is a list of wrappers, and each show sits under its wrapper's "show" key, so
// the same Show::read serves both requests.
struct SearchHits {
    QList<Show> shows;

    static SearchHits fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            return SearchHits{root.list(
                [](const payload::Value& hit) { return Show::read(hit.object().required("show")); })};
        });
    }
};

// Cuts the year from the front of the date without parsing it: "2008-01-20" gives "2008".
std::optional<QString> year(const std::optional<QString>& premiered) {
    if (!premiered) return std::nullopt;
    return catalogue::firstCharacters(*premiered, 4);
}

std::optional<QString> poster(const std::optional<Image>& image) {
    if (!image) return std::nullopt;
    return image->best();
}

// The provider, query and token are taken by value because a coroutine's frame keeps copies of
// such parameters. They stay valid across the co_await even if the caller's provider is gone by
// then.
QCoro::Task<QList<MetadataCandidate>> runSearch(TVMazeProvider self, MetadataQuery query,
                                                CancelToken cancel) {
    // Checked before any address is built, so a film costs no request. The error reaches the
    // caller when it awaits the task.
    if (query.kind != MediaKind::Show)
        throw MetadataError::notSupported(
            QStringLiteral("TVmaze indexes TV only. Switch to Cinemeta or TMDB in Settings to match films."));
    const QUrl url = catalogue::appendingPath(self.base, QStringLiteral("search/shows"),
                                              {{QStringLiteral("q"), query.title}});
    const SearchHits hits = co_await Web::getJSON<SearchHits>(url, {}, cancel);
    QList<MetadataCandidate> out;
    for (const Show& show : hits.shows) {
        // Tested before appending, so the list stops at 20 and keeps the order in which the
        // service returned the hits.
        if (out.size() == 20) break;
        MetadataCandidate c;
        c.id = QString::number(show.id);
        c.title = show.name;
        c.year = year(show.premiered);
        c.poster = poster(show.image);
        // A show without a summary gets the stripped form of an empty string, so the overview
        // needs no optional.
        c.overview = Web::stripHTML(show.summary.value_or(QString()));
        c.kind = MediaKind::Show;
        out.append(std::move(c));
    }
    co_return out;
}

QCoro::Task<MetadataDetails> runDetails(TVMazeProvider self, QString id, MediaKind kind, CancelToken cancel) {
    if (kind != MediaKind::Show) throw MetadataError::notSupported(QStringLiteral("TVmaze indexes TV only."));
    // The "embed[]" key is given twice on purpose: one reply then carries both the episodes and
    // the cast, and no second request is needed.
    const QUrl url =
        catalogue::appendingPath(self.base, QStringLiteral("shows/") + catalogue::pathSegment(id),
                                 {{QStringLiteral("embed[]"), QStringLiteral("episodes")},
                                  {QStringLiteral("embed[]"), QStringLiteral("cast")}});
    const Show show = co_await Web::getJSON<Show>(url, {}, cancel);

    MetadataDetails d;
    // Taken from the reply rather than from the argument, in the same decimal form that runSearch
    // gives out.
    d.id = QString::number(show.id);
    d.title = show.name;
    d.year = year(show.premiered);
    d.overview = Web::stripHTML(show.summary.value_or(QString()));
    d.genres = show.genres.value_or(QStringList());
    d.rating = show.rating;
    d.poster = poster(show.image);
    // Unlike the poster, the backdrop doesn't fall back to the medium size. When an original
    // exists, both fields hold the same address.
    if (show.image) d.backdrop = show.image->original;
    if (show.cast) {
        for (const CastMember& member : *show.cast) {
            // The limit counts names already added, not entries looked at, so members without a
            // name don't use up any of the 12 places.
            if (d.cast.size() == 12) break;
            if (member.hasPerson && member.personName) d.cast.append(*member.personName);
        }
    }
    // A runtime of 60 becomes "60 min"; without one the field keeps its default.
    if (show.runtime) d.runtime = QString::number(*show.runtime) + QStringLiteral(" min");
    // The trailer field is filled from the show's official site, passed through webAddress first.
    if (show.officialSite) d.trailerURL = catalogue::webAddress(*show.officialSite);

    if (show.episodes) {
        for (const Episode& e : *show.episodes) {
            EpisodeInfo info;
            info.season = e.season.value_or(1);
            // An episode without a number becomes 0 here and is dropped by the check at the end of
            // the loop, while one without a season is kept under season 1.
            info.number = e.number.value_or(0);
            info.title = e.name.value_or(QStringLiteral("Episode"));
            info.overview = Web::stripHTML(e.summary.value_or(QString()));
            info.thumbnail = poster(e.image);
            if (e.airdate) info.airDate = Web::isoDay(*e.airdate);
            info.rating = e.rating;
            if (info.number >= 1) d.episodes.append(std::move(info));
        }
        // Orders by season, then number, so season 1 episode 10 comes before season 2 episode 1.
        // The sort is stable: episodes that share both values keep the order of the reply.
        std::stable_sort(d.episodes.begin(), d.episodes.end(),
                         [](const EpisodeInfo& a, const EpisodeInfo& b) {
                             return a.season != b.season ? a.season < b.season : a.number < b.number;
                         });
    }
    co_return d;
}

} // namespace

// Passing *this to a by-value parameter makes the copy that the coroutine works on.
QCoro::Task<QList<MetadataCandidate>> TVMazeProvider::search(MetadataQuery query, CancelToken cancel) const {
    return runSearch(*this, std::move(query), std::move(cancel));
}

QCoro::Task<MetadataDetails> TVMazeProvider::details(QString id, MediaKind kind, CancelToken cancel) const {
    return runDetails(*this, std::move(id), kind, std::move(cancel));
}
