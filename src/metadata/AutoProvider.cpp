/*
 * Sends one query to several catalogues and merges their answers, so that callers see a single
 * source. A search asks them in one task group, tags the hits' ids with their origin and puts the
 * first hit of each list ahead of the rest. Details go the other way: the tag is split off to find
 * the catalogue, the record is fetched there, and a series is then filled in by searching the
 * others for the same title. Failures of those follow-up lookups are swallowed, while cancellation
 * and a failure of the asked catalogue reach the caller. The member functions pass copies of the
 * provider to free coroutines, so a running task does not depend on the provider's lifetime.
 */
#include "metadata/AutoProvider.h"

#include "library/FilenameParser.h"
#include "metadata/CatalogueSupport.h"
#include "metadata/Catalogues.h"
#include "metadata/MetadataMatcher.h"
#include "net/TaskGroup.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

QString text(std::string_view raw) {
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

// The catalogues the automatic source merges, in the table's order (the order of film hits).
QList<const Catalogue*> merged() {
    // Leaving out the automatic row also keeps this source from asking itself.
    QList<const Catalogue*> out;
    for (const Catalogue& row : allCatalogues)
        if (row.source != MetadataSource::Automatic) out.append(&row);
    return out;
}

// The same by series rank: the order of series hits, of the guide's completion and of the
// catalogues asked.
QList<const Catalogue*> bySeriesRank() {
    QList<const Catalogue*> out = merged();
    // Stable, so catalogues of equal rank would keep the table's order. With the present ranks
    // (TVmaze 0, Cinemeta 1, TMDB 2) TVmaze moves ahead of Cinemeta.
    std::stable_sort(out.begin(), out.end(),
                     [](const Catalogue* a, const Catalogue* b) { return a->seriesRank < b->seriesRank; });
    return out;
}

// Ids tagged with the origin; repeats of one title and year within the list dropped.
QList<MetadataCandidate> tagged(const QList<MetadataCandidate>& hits, const Catalogue& origin) {
    QSet<QString> seen;
    QList<MetadataCandidate> out;
    for (const MetadataCandidate& hit : hits) {
        // A hit without a year gets an empty year part, so it does not count as a repeat of the
        // same title with a year. The first of several repeats stays, which keeps the catalogue's
        // own ranking.
        const QString key =
            FilenameParser::normalizeKey(hit.title) + QLatin1Char('|') + hit.year.value_or(QString());
        if (seen.contains(key)) continue;
        seen.insert(key);
        MetadataCandidate c = hit;
        c.id = text(origin.raw) + QLatin1Char(':') + hit.id;
        c.sourceLabel = text(origin.label);
        out.append(std::move(c));
    }
    return out;
}

// The year is cut to its leading number, so "2008-2013" searches for 2008. The kind is fixed
// because both callers run for series alone.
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
        // No hit, or a best score below the threshold, ends as "nothing found": data from a wrong
        // series would be worse than a gap.
        if (!best || best->second < MetadataMatcher::matchThreshold) co_return found;
        found = co_await catalogue->details(best->first.id, MediaKind::Show, cancel);
    } catch (const CancelledError&) {
        // Must stand before the catch-all, which would otherwise turn a cancellation into "no
        // match" and let the work go on.
        throw;
    } catch (...) {
        found.reset();
    }
    co_return found;
}

// Changes the caller's record in place across suspensions, so the caller has to keep it alive
// until the task is done, as runDetails does by awaiting it. Each pass sees what earlier
// catalogues added, so a lower series rank wins where two could fill the same gap.
QCoro::Task<> completeEpisodes(AutoProvider self, MetadataDetails& record, MetadataSource primary,
                               CancelToken cancel) {
    QSet<qint64> seasons;
    for (const EpisodeInfo& e : record.episodes)
        seasons.insert(e.season);

    for (const Catalogue* row : bySeriesRank()) {
        if (row->source == primary) continue;
        auto catalogue = self.client(*row);
        if (!catalogue) continue;
        const std::optional<MetadataDetails> other = co_await matchIn(catalogue, followUp(record), cancel);
        if (!other) continue;

        // Whole seasons are added, not single episodes: if the record has seasons 1 and 2 and the
        // other catalogue has 1 to 3, season 3 is appended, but an extra episode of season 2 is
        // not.
        QSet<qint64> missing;
        for (const EpisodeInfo& e : other->episodes)
            if (!seasons.contains(e.season)) missing.insert(e.season);
        if (!missing.isEmpty()) {
            for (const EpisodeInfo& e : other->episodes)
                if (missing.contains(e.season)) record.episodes.append(e);
            // Marks the new seasons as present, so the next catalogue cannot append them a second
            // time.
            seasons.unite(missing);
        }

        // Points into `other`, which outlives the map and is not changed here. The first of
        // several episodes with one id counts.
        QHash<QString, const EpisodeInfo*> byKey;
        for (const EpisodeInfo& e : other->episodes) {
            const QString key = e.id();
            if (!byKey.contains(key)) byKey.insert(key, &e);
        }
        for (EpisodeInfo& e : record.episodes) {
            const EpisodeInfo* source = byKey.value(e.id());
            if (!source) continue;
            // A title starting with "Episode " is taken for a placeholder, such as the one
            // CinemetaProvider builds for a nameless episode, and gives way like an empty one.
            if (e.title.isEmpty() || e.title.toString().startsWith(QLatin1String("Episode ")))
                e.title = source->title;
            if (e.overview.isEmpty()) e.overview = source->overview;
            if (!e.thumbnail) e.thumbnail = source->thumbnail;
            if (!e.airDate) e.airDate = source->airDate;
            if (!e.rating) e.rating = source->rating;
        }
    }
    // Added seasons stand at the end until now; a season 0 or a gap between seasons needs the sort
    // to reach its place.
    std::stable_sort(record.episodes.begin(), record.episodes.end(),
                     [](const EpisodeInfo& a, const EpisodeInfo& b) {
                         return a.season != b.season ? a.season < b.season : a.number < b.number;
                     });
}

// Fills the record's gaps from one catalogue's match. A null client or no match leaves the record
// as it was.
QCoro::Task<> enrichFrom(std::shared_ptr<const MetadataProviding> catalogue, MetadataDetails& record,
                         CancelToken cancel) {
    if (!catalogue) co_return;
    const std::optional<MetadataDetails> found =
        co_await matchIn(std::move(catalogue), followUp(record), cancel);
    if (!found) co_return;
    const MetadataDetails& c = *found;
    if (!record.trailerURL) record.trailerURL = c.trailerURL;
    if (!record.logo) record.logo = c.logo;
    // A backdrop that merely repeats the poster counts as missing.
    if (!record.backdrop || (record.poster && record.backdrop == record.poster)) record.backdrop = c.backdrop;
    // Unlike the fields around it, the rating is replaced even when the record has one.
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

QCoro::Task<AutoProvider::SearchOutcome> runSearch(AutoProvider self, MetadataQuery query,
                                                   CancelToken cancel) {
    const bool show = query.kind == MediaKind::Show;

    // Children in series order; a catalogue that is not asked yields nothing.
    const QList<const Catalogue*> asked = bySeriesRank();
    TaskGroup<QList<MetadataCandidate>> group(0, cancel);
    for (const Catalogue* row : asked) {
        // A catalogue that is not asked still gets a child with a null client, so that
        // result.index below stays a valid position in `asked`.
        std::shared_ptr<const MetadataProviding> catalogue =
            show || row->searchesFilms ? self.client(*row) : nullptr;
        group.add([catalogue, query](CancelToken token) -> QCoro::Task<QList<MetadataCandidate>> {
            if (!catalogue) co_return QList<MetadataCandidate>();
            co_return co_await catalogue->search(query, token);
        });
    }

    QHash<const Catalogue*, QList<MetadataCandidate>> lists;
    AutoProvider::SearchOutcome outcome;
    // One failure does not spoil the search: it is noted if it is the first, and the lists of the
    // others are still merged.
    for (auto& result : co_await group.all()) {
        const Catalogue* row = asked[result.index];
        if (result.succeeded())
            lists.insert(row, tagged(result.value(), *row));
        else if (!outcome.failure)
            outcome.failure = result.error();
    }

    // Put in order again because films follow the table, not the series ranks. A catalogue that
    // failed has no entry and yields an empty list.
    QList<QList<MetadataCandidate>> ordered;
    for (const Catalogue* row : show ? asked : merged())
        ordered.append(lists.value(row));
    // First hits lead, then the remainders list by list: A1 A2 A3 and B1 B2 become A1 B1 A2 A3 B2.
    QList<MetadataCandidate> hits;
    for (const auto& list : std::as_const(ordered))
        if (!list.isEmpty()) hits.append(list.front());
    for (const auto& list : std::as_const(ordered))
        hits.append(list.mid(1));
    outcome.hits = std::move(hits);
    co_return outcome;
}

QCoro::Task<QList<MetadataCandidate>> hitsOnly(AutoProvider self, MetadataQuery query, CancelToken cancel) {
    AutoProvider::SearchOutcome outcome =
        co_await runSearch(std::move(self), std::move(query), std::move(cancel));
    co_return std::move(outcome.hits);
}

QCoro::Task<MetadataDetails> runDetails(AutoProvider self, QString id, MediaKind kind, CancelToken cancel) {
    const auto [origin, catalogueID] = AutoProvider::route(id);
    const Catalogue& row = catalogueOf(origin);
    const auto catalogue = self.client(row);
    if (!catalogue) throw MetadataError::missingKey();
    MetadataDetails record = co_await catalogue->details(catalogueID, kind, cancel);
    // Tagged again from the row, so a record asked for with an untagged id comes back with a
    // tagged one that route can send to the same catalogue.
    record.id = text(row.raw) + QLatin1Char(':') + record.id;
    if (kind == MediaKind::Movie) co_return record;

    // Completion runs before enrichment, so episodes of added seasons can get their stills there
    // too.
    co_await completeEpisodes(self, record, origin, cancel);
    for (const Catalogue* other : merged())
        if (other->enrichesSeries && other->source != origin)
            co_await enrichFrom(self.client(*other), record, cancel);
    // The follow-up lookups swallow other errors, so a cancellation that surfaced as one of those
    // is caught here instead of returning a half-filled record.
    cancel.throwIfCancelled();
    co_return record;
}

} // namespace

std::shared_ptr<const MetadataProviding> AutoProvider::client(const Catalogue& catalogue) const {
    // `source` is Automatic unless changed, so the automatic row yields no client and cannot nest
    // this provider in itself.
    if (catalogue.source == source || (catalogue.needsKey && tmdbKey.isEmpty())) return nullptr;
    return catalogue.make(tmdbKey, addresses);
}

// Splits at the first colon, so later colons stay in the catalogue's id: "tvmaze:169" gives TVmaze
// and "169", while "other:1" names no merged row and goes to Cinemeta as "other:1".
std::pair<MetadataSource, QString> AutoProvider::route(const QString& id) {
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString head = id.left(colon);
        for (const Catalogue* row : merged())
            if (head == text(row->raw)) return {row->source, id.mid(colon + 1)};
    }
    return {untagged, id};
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
