/*
 * Asks Cinemeta for search hits and full records and turns its JSON into the shared metadata
 * types. The payload structs mirror the answers and hold no rules beyond reading them; choosing
 * between alternative fields, cleaning texts and sorting episodes happens afterwards in the
 * conversion functions. Both requests put their arguments into the path rather than a query, so
 * the encoding differs between a search text and an id. Errors from the request or from reading
 * the payload pass to the caller, as nothing here catches them.
 */
#include "metadata/CinemetaProvider.h"

#include "metadata/CatalogueSupport.h"
#include "models/Json.h"
#include "net/JsonPayload.h"
#include "net/Web.h"

#include <algorithm>

namespace {

struct MetaSummary {
    QString id;
    QString name;
    std::optional<QString> poster;
    std::optional<QString> releaseInfo;
    std::optional<QString> year;
    std::optional<QString> description;

    static MetaSummary read(const payload::Value& v) {
        const payload::Object o = v.object();
        // Filled by position: the values must follow the order of the fields, and since neighbours
        // share a type, a swap would still compile.
        return {o.string("id"),        o.string("name"),
                o.optString("poster"), o.optString("releaseInfo"),
                o.optString("year"),   o.optString("description")};
    }
};

struct SearchPayload {
    QList<MetaSummary> metas;

    static SearchPayload fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            return SearchPayload{root.object().list("metas", MetaSummary::read)};
        });
    }
};

// Carries two candidates each for the title (name, title) and the air date (released, firstAired);
// episodes() picks between them.
struct Video {
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<qint64> season;
    std::optional<qint64> number;
    std::optional<QString> overview;
    std::optional<QString> thumbnail;
    std::optional<double> rating;
    std::optional<QString> released;
    std::optional<QString> firstAired;

    static Video read(const payload::Value& v) {
        const payload::Object o = v.object();
        // Positional as well, so a new field needs its value at the same place in this list.
        return {o.optString("name"),    o.optString("title"),    o.optInteger("season"),
                o.optInteger("number"), o.optString("overview"), o.optString("thumbnail"),
                readRating(o),          o.optString("released"), o.optString("firstAired")};
    }

    // The catalogue sends an episode's rating as text ("7.5", "0") or as a number (0): text is
    // read by the number rule, a number as it is; any other type fails.
    static std::optional<double> readRating(const payload::Object& o) {
        const std::optional<payload::Value> v = o.optional("rating");
        if (!v) return std::nullopt;
        // Text that is no number, such as "N/A", leaves the episode without a rating instead of
        // failing the whole record; "0" stays a rating of 0.
        if (v->isString()) return catalogue::finiteReal(v->string());
        return v->number();
    }
};

struct Trailer {
    std::optional<QString> source;
    std::optional<QString> type;

    static Trailer read(const payload::Value& v) {
        const payload::Object o = v.object();
        return {o.optString("source"), o.optString("type")};
    }
};

// Keeps both spellings of the year (year, releaseInfo) and of the genres (genres, genre);
// runDetails decides which one counts.
struct Meta {
    QString id;
    QString name;
    std::optional<QString> year;
    std::optional<QString> releaseInfo;
    std::optional<QString> description;
    std::optional<QStringList> genres;
    std::optional<QStringList> genre;
    std::optional<QString> imdbRating;
    std::optional<QString> poster;
    std::optional<QString> background;
    std::optional<QString> logo;
    std::optional<QStringList> cast;
    std::optional<QString> runtime;
    std::optional<QList<Video>> videos;
    std::optional<QList<Trailer>> trailers;
};

struct MetaPayload {
    Meta meta;

    static MetaPayload fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            const payload::Object o = root.object().object("meta");
            Meta m;
            m.id = o.string("id");
            m.name = o.string("name");
            m.year = o.optString("year");
            m.releaseInfo = o.optString("releaseInfo");
            m.description = o.optString("description");
            m.genres = o.optStrings("genres");
            m.genre = o.optStrings("genre");
            m.imdbRating = o.optString("imdbRating");
            m.poster = o.optString("poster");
            m.background = o.optString("background");
            m.logo = o.optString("logo");
            m.cast = o.optStrings("cast");
            m.runtime = o.optString("runtime");
            m.videos = o.optList("videos", Video::read);
            m.trailers = o.optList("trailers", Trailer::read);
            return MetaPayload{std::move(m)};
        });
    }
};

// Any kind other than Show is asked for as a film.
QString typeWord(MediaKind kind) {
    return kind == MediaKind::Show ? QStringLiteral("series") : QStringLiteral("movie");
}

std::optional<double> rating(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return catalogue::finiteReal(*text);
}

// The first entry typed "Trailer" wins. If there is none, or it has no source, the first entry of
// the list is used whatever its type; a second "Trailer" entry is not tried. Without a key there
// is no address.
std::optional<QUrl> trailer(const std::optional<QList<Trailer>>& trailers, const QUrl& videoSite) {
    if (!trailers || trailers->isEmpty()) return std::nullopt;
    std::optional<QString> key;
    const auto found = std::find_if(trailers->begin(), trailers->end(),
                                    [](const Trailer& t) { return t.type == QStringLiteral("Trailer"); });
    if (found != trailers->end() && found->source) key = found->source;
    if (!key) key = trailers->front().source;
    if (!key) return std::nullopt;
    return catalogue::watchPage(videoSite, *key);
}

QList<EpisodeInfo> episodes(const std::optional<QList<Video>>& videos) {
    QList<EpisodeInfo> out;
    if (!videos) return out;
    for (const Video& v : *videos) {
        // An episode without a season or a number has no place in the guide and could not be
        // matched with other catalogues.
        if (!v.season || !v.number) continue;
        EpisodeInfo e;
        e.season = *v.season;
        e.number = *v.number;
        // A name that is present counts even when empty. The built title, "Episode 7" for number
        // 7, starts with the words by which AutoProvider recognises a title it may replace.
        e.title = v.name    ? *v.name
                  : v.title ? *v.title
                            : QStringLiteral("Episode ") + QString::number(*v.number);
        e.overview = Web::stripHTML(v.overview.value_or(QString()));
        e.thumbnail = v.thumbnail;
        if (v.released) e.airDate = CinemetaProvider::parseDate(*v.released);
        // Also reached when `released` is there but does not read as a date.
        if (!e.airDate && v.firstAired) e.airDate = CinemetaProvider::parseDate(*v.firstAired);
        e.rating = v.rating;
        out.append(std::move(e));
    }
    // Season first, then number, so season 0 leads; entries with the same pair keep the order they
    // were sent in.
    std::stable_sort(out.begin(), out.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
        return a.season != b.season ? a.season < b.season : a.number < b.number;
    });
    return out;
}

QCoro::Task<QList<MetadataCandidate>> runSearch(CinemetaProvider self, MetadataQuery query,
                                                CancelToken cancel) {
    QString text = query.title;
    // encodePath leaves "/" as a separator, so a title like "Face/Off" would split the path; it is
    // searched as "Face Off".
    text.replace(QLatin1Char('/'), QLatin1Char(' '));
    const QString path = QStringLiteral("catalog/") + typeWord(query.kind) + QStringLiteral("/top/search=") +
                         text + QStringLiteral(".json");
    const SearchPayload payload = co_await Web::getJSON<SearchPayload>(
        catalogue::appendingPath(self.base, catalogue::encodePath(path)), {}, cancel);
    QList<MetadataCandidate> out;
    for (const MetaSummary& m : payload.metas) {
        // At most 20 hits are kept, in the order they were sent.
        if (out.size() == 20) break;
        MetadataCandidate c;
        c.id = m.id;
        c.title = m.name;
        // The search prefers releaseInfo and the details prefer year; each falls back to the
        // other.
        c.year = m.releaseInfo ? m.releaseInfo : m.year;
        c.poster = m.poster;
        c.overview = m.description.value_or(QString());
        // The answer's own type is not read: the hits have the kind that was asked for.
        c.kind = query.kind;
        out.append(std::move(c));
    }
    co_return out;
}

QCoro::Task<MetadataDetails> runDetails(CinemetaProvider self, QString id, MediaKind kind,
                                        CancelToken cancel) {
    // The id is one segment, whatever it holds.
    const QString path = QStringLiteral("meta/") + typeWord(kind) + QLatin1Char('/') +
                         catalogue::encodeSegment(id) + QStringLiteral(".json");
    const MetaPayload payload =
        co_await Web::getJSON<MetaPayload>(catalogue::appendingPath(self.base, path), {}, cancel);
    const Meta& m = payload.meta;
    MetadataDetails d;
    d.id = m.id;
    d.title = m.name;
    d.year = m.year ? m.year : m.releaseInfo;
    d.overview = m.description.value_or(QString());
    // `genre` is used when `genres` is absent; a list that is present but empty still counts.
    d.genres = m.genres ? *m.genres : m.genre ? *m.genre : QStringList();
    d.rating = rating(m.imdbRating);
    d.poster = m.poster;
    d.backdrop = m.background;
    d.logo = m.logo;
    // The first twelve names; a shorter list is kept whole.
    if (m.cast) d.cast = m.cast->mid(0, 12);
    d.runtime = m.runtime;
    d.trailerURL = trailer(m.trailers, self.videoSite);
    // Videos of a film are ignored, so its episode list stays empty.
    if (kind == MediaKind::Show) d.episodes = episodes(m.videos);
    co_return d;
}

} // namespace

QCoro::Task<QList<MetadataCandidate>> CinemetaProvider::search(MetadataQuery query,
                                                               CancelToken cancel) const {
    return runSearch(*this, std::move(query), std::move(cancel));
}

QCoro::Task<MetadataDetails> CinemetaProvider::details(QString id, MediaKind kind, CancelToken cancel) const {
    return runDetails(*this, std::move(id), kind, std::move(cancel));
}

// Tries the strictest reading first and ends with the bare day, so a timestamp with an odd time or
// zone can still give its date.
std::optional<QDateTime> CinemetaProvider::parseDate(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view s(utf8.constData(), size_t(utf8.size()));
    if (auto date = parseIsoDate(s)) return date;

    // With fractional seconds: "YYYY-MM-DDTHH:MM:SS.fff" and a zone.
    if (s.size() > 20 && s[19] == '.') {
        size_t end = 20;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        if (end > 20) {
            // The fraction is cut out and added back as milliseconds: "2008-01-20T12:00:00.5Z" is
            // read as "2008-01-20T12:00:00Z" plus 500 ms.
            const std::string withoutFraction = std::string(s.substr(0, 19)) + std::string(s.substr(end));
            if (auto date = parseIsoDate(withoutFraction)) {
                std::string millis(s.substr(20, std::min<size_t>(3, end - 20)));
                // Padded on the right because these are decimal places: "5" means 500 ms, not 5.
                // Digits after the third are dropped, so "123456" gives 123.
                millis.resize(3, '0');
                return date->addMSecs(std::stoi(millis));
            }
        }
    }
    // Ten characters cover "YYYY-MM-DD"; whatever follows them is ignored.
    return Web::isoDay(catalogue::firstCharacters(text, 10));
}
