#include "metadata/AutoProvider.h"

#include "metadata/CatalogueSupport.h"
#include "library/FilenameParser.h"
#include "metadata/MetadataMatcher.h"
#include "net/TaskGroup.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

using Origin = AutoProvider::Origin;

QString word(Origin origin) {
    switch (origin) {
    case Origin::cinemeta:
        return QStringLiteral("cinemeta");
    case Origin::tvmaze:
        return QStringLiteral("tvmaze");
    case Origin::tmdb:
        break;
    }
    return QStringLiteral("tmdb");
}

QString label(Origin origin) {
    switch (origin) {
    case Origin::cinemeta:
        return QStringLiteral("Cinemeta");
    case Origin::tvmaze:
        return QStringLiteral("TVmaze");
    case Origin::tmdb:
        break;
    }
    return QStringLiteral("TMDB");
}

// The catalogue of an origin; nothing for TMDB without a credential.
std::shared_ptr<const MetadataProviding> provider(const AutoProvider& self, Origin origin) {
    switch (origin) {
    case Origin::cinemeta:
        return std::make_shared<CinemetaProvider>(self.cinemeta);
    case Origin::tvmaze:
        return std::make_shared<TVMazeProvider>(self.tvmaze);
    case Origin::tmdb:
        break;
    }
    if (auto tmdb = self.tmdb()) return std::make_shared<TMDBProvider>(*tmdb);
    return nullptr;
}

// Ids tagged with the origin; repeats of one title and year within the list dropped.
QList<MetadataCandidate> tagged(const QList<MetadataCandidate>& hits, Origin origin) {
    QSet<QString> seen;
    QList<MetadataCandidate> out;
    for (const MetadataCandidate& hit : hits) {
        const QString key =
            FilenameParser::normalizeKey(hit.title) + QLatin1Char('|') + hit.year.value_or(QString());
        if (seen.contains(key)) continue;
        seen.insert(key);
        MetadataCandidate c = hit;
        c.id = word(origin) + QLatin1Char(':') + hit.id;
        c.sourceLabel = label(origin);
        out.append(std::move(c));
    }
    return out;
}

MetadataQuery followUp(const MetadataDetails& record) {
    return MetadataQuery{record.title, catalogue::leadingYear(record.year), MediaKind::Show};
}

// The details of the other catalogue's best match of the record, when it scores high enough.
QCoro::Task<std::optional<MetadataDetails>> matchIn(std::shared_ptr<const MetadataProviding> catalogue,
                                                    MetadataQuery query, CancelToken cancel) {
    std::optional<MetadataDetails> found;
    try {
        const QList<MetadataCandidate> hits = co_await catalogue->search(query, cancel);
        const auto best = MetadataMatcher::best(hits, query);
        if (!best || best->second < MetadataMatcher::matchThreshold) co_return found;
        found = co_await catalogue->details(best->first.id, MediaKind::Show, cancel);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        found.reset();
    }
    co_return found;
}

QCoro::Task<> completeEpisodes(AutoProvider self, MetadataDetails& record, Origin primary,
                               CancelToken cancel) {
    QSet<qint64> seasons;
    for (const EpisodeInfo& e : record.episodes)
        seasons.insert(e.season);

    for (Origin origin : {Origin::tvmaze, Origin::cinemeta, Origin::tmdb}) {
        if (origin == primary) continue;
        auto catalogue = provider(self, origin);
        if (!catalogue) continue;
        const std::optional<MetadataDetails> other = co_await matchIn(catalogue, followUp(record), cancel);
        if (!other) continue;

        QSet<qint64> missing;
        for (const EpisodeInfo& e : other->episodes)
            if (!seasons.contains(e.season)) missing.insert(e.season);
        if (!missing.isEmpty()) {
            for (const EpisodeInfo& e : other->episodes)
                if (missing.contains(e.season)) record.episodes.append(e);
            seasons.unite(missing);
        }

        QHash<QString, const EpisodeInfo*> byKey;
        for (const EpisodeInfo& e : other->episodes) {
            const QString key = e.id();
            if (!byKey.contains(key)) byKey.insert(key, &e);
        }
        for (EpisodeInfo& e : record.episodes) {
            const EpisodeInfo* source = byKey.value(e.id());
            if (!source) continue;
            if (e.title.isEmpty() || e.title.startsWith(QLatin1String("Episode "))) e.title = source->title;
            if (e.overview.isEmpty()) e.overview = source->overview;
            if (!e.thumbnail) e.thumbnail = source->thumbnail;
            if (!e.airDate) e.airDate = source->airDate;
            if (!e.rating) e.rating = source->rating;
        }
    }
    std::stable_sort(record.episodes.begin(), record.episodes.end(),
                     [](const EpisodeInfo& a, const EpisodeInfo& b) {
                         return a.season != b.season ? a.season < b.season : a.number < b.number;
                     });
}

QCoro::Task<> enrichFromCinemeta(AutoProvider self, MetadataDetails& record, CancelToken cancel) {
    const std::optional<MetadataDetails> found =
        co_await matchIn(std::make_shared<CinemetaProvider>(self.cinemeta), followUp(record), cancel);
    if (!found) co_return;
    const MetadataDetails& c = *found;
    if (!record.trailerURL) record.trailerURL = c.trailerURL;
    if (!record.logo) record.logo = c.logo;
    if (!record.backdrop || (record.poster && record.backdrop == record.poster)) record.backdrop = c.backdrop;
    if (c.rating) record.rating = c.rating;
    if (record.cast.isEmpty()) record.cast = c.cast;
    if (record.genres.isEmpty()) record.genres = c.genres;
    if (!c.episodes.isEmpty()) {
        QHash<QString, std::optional<QString>> stills;
        for (const EpisodeInfo& e : c.episodes) {
            const QString key = e.id();
            if (!stills.contains(key)) stills.insert(key, e.thumbnail);
        }
        for (EpisodeInfo& e : record.episodes) {
            if (e.thumbnail) continue;
            const auto still = stills.value(e.id());
            if (still) e.thumbnail = still;
        }
    }
}

QCoro::Task<AutoProvider::SearchOutcome> runSearch(AutoProvider self, MetadataQuery query, CancelToken cancel) {
    const bool show = query.kind == MediaKind::Show;
    const auto tmdb = self.tmdb();

    // Children in the order TVmaze, Cinemeta, TMDB; a catalogue that is not asked yields nothing.
    TaskGroup<QList<MetadataCandidate>> group(0, cancel);
    const auto ask = [&group, query](std::shared_ptr<const MetadataProviding> catalogue) {
        group.add([catalogue, query](CancelToken token) -> QCoro::Task<QList<MetadataCandidate>> {
            if (!catalogue) co_return QList<MetadataCandidate>();
            co_return co_await catalogue->search(query, token);
        });
    };
    ask(show ? std::make_shared<TVMazeProvider>(self.tvmaze) : nullptr);
    ask(std::make_shared<CinemetaProvider>(self.cinemeta));
    ask(tmdb ? std::make_shared<TMDBProvider>(*tmdb) : nullptr);

    QList<QList<MetadataCandidate>> lists(3);
    AutoProvider::SearchOutcome outcome;
    for (auto& result : co_await group.all()) {
        if (result.succeeded()) lists[result.index] = std::move(result.value());
        else if (!outcome.failure) outcome.failure = result.error();
    }

    const QList<MetadataCandidate> tv = tagged(lists[0], Origin::tvmaze);
    const QList<MetadataCandidate> cm = tagged(lists[1], Origin::cinemeta);
    const QList<MetadataCandidate> db = tagged(lists[2], Origin::tmdb);
    const QList<const QList<MetadataCandidate>*> ordered = show ? QList{&tv, &cm, &db} : QList{&cm, &db, &tv};

    QList<MetadataCandidate> merged;
    for (const auto* list : ordered)
        if (!list->isEmpty()) merged.append(list->front());
    for (const auto* list : ordered)
        merged.append(list->mid(1));
    outcome.hits = std::move(merged);
    co_return outcome;
}

QCoro::Task<QList<MetadataCandidate>> hitsOnly(AutoProvider self, MetadataQuery query, CancelToken cancel) {
    AutoProvider::SearchOutcome outcome = co_await runSearch(std::move(self), std::move(query), std::move(cancel));
    co_return std::move(outcome.hits);
}

QCoro::Task<MetadataDetails> runDetails(AutoProvider self, QString id, MediaKind kind, CancelToken cancel) {
    const auto [origin, catalogueID] = AutoProvider::route(id);
    const auto catalogue = provider(self, origin);
    if (!catalogue) throw MetadataError::missingKey();
    MetadataDetails record = co_await catalogue->details(catalogueID, kind, cancel);
    record.id = word(origin) + QLatin1Char(':') + record.id;
    if (kind == MediaKind::Movie) co_return record;

    co_await completeEpisodes(self, record, origin, cancel);
    if (origin != Origin::cinemeta) co_await enrichFromCinemeta(self, record, cancel);
    cancel.throwIfCancelled();
    co_return record;
}

} // namespace

std::optional<TMDBProvider> AutoProvider::tmdb() const {
    if (tmdbKey.isEmpty()) return std::nullopt;
    return TMDBProvider(tmdbKey, addresses);
}

std::pair<AutoProvider::Origin, QString> AutoProvider::route(const QString& id) {
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString head = id.left(colon);
        const QString rest = id.mid(colon + 1);
        if (head == QLatin1String("cinemeta")) return {Origin::cinemeta, rest};
        if (head == QLatin1String("tvmaze")) return {Origin::tvmaze, rest};
        if (head == QLatin1String("tmdb")) return {Origin::tmdb, rest};
    }
    return {Origin::cinemeta, id};
}

QCoro::Task<QList<MetadataCandidate>> AutoProvider::search(MetadataQuery query, CancelToken cancel) const {
    return hitsOnly(*this, std::move(query), std::move(cancel));
}

QCoro::Task<AutoProvider::SearchOutcome> AutoProvider::searchReportingFailure(MetadataQuery query,
                                                                            CancelToken cancel) const {
    return runSearch(*this, std::move(query), std::move(cancel));
}

QCoro::Task<MetadataDetails> AutoProvider::details(QString id, MediaKind kind, CancelToken cancel) const {
    return runDetails(*this, std::move(id), kind, std::move(cancel));
}
