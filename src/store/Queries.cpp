// The browse queries: filters, sort orders, the grid's list, the sidebar's lists and the
// footer's totals, and the kept answers they share with the home queries.

#include "models/TextRules.h"
#include "store/QueryCache.h"
#include "store/StoreInternal.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

void LibraryStore::QueryCacheDeleter::operator()(QueryCache* cache) const { delete cache; }

LibraryStore::QueryCache& LibraryStore::queries() const {
    if (m_queries) return *m_queries;
    m_queries.reset(new QueryCache);
    QueryCache* c = m_queries.get();
    auto* self = const_cast<LibraryStore*>(this);
    connect(self, &LibraryStore::entriesChanged, self, [c] { ++c->entries; });
    connect(self, &LibraryStore::watchChanged, self, [c] { ++c->watch; });
    connect(self, &LibraryStore::tagStoreChanged, self, [c] { ++c->tags; });
    connect(self, &LibraryStore::offlineAvailableIDsChanged, self, [c] { ++c->offline; });
    connect(self, &LibraryStore::arrivalsChanged, self, [c] { ++c->arrivals; });
    connect(self, &LibraryStore::arrivalInFlightChanged, self, [c] { ++c->arrivals; });
    // A new document comes with start-up, which also sets the folders and arrivals directly.
    connect(self, &LibraryStore::documentChanged, self, [c] {
        ++c->entries;
        ++c->watch;
        ++c->tags;
        ++c->offline;
        ++c->arrivals;
    });
    return *c;
}

namespace store_queries {

// Year number: the first four characters of the year text as a base-10 integer.
std::optional<qint64> yearNumber(const MediaEntry& e) {
    if (!e.year || e.year->isEmpty()) return std::nullopt;
    return parseDecimal(QStringView(*e.year).left(4));
}

qint64 sizeOf(const MediaEntry& e) {
    qint64 sum = 0;
    for (const MediaFileRef& f : e.files) sum += f.sizeBytes;
    return sum;
}

// The localized, case-insensitive, numeric-aware order of titles in the user's locale. The C
// locale has no collation of its own; titles then sort as in English.
QCollator titleCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

qint64 countPassed(const std::vector<qint64>& instants, qint64 now) {
    return std::count_if(instants.cbegin(), instants.cend(), [now](qint64 t) { return t <= now; });
}

} // namespace store_queries

using namespace store_queries;

namespace {

bool coversEpisode(const MediaEntry& e, qint64 season, qint64 episode) {
    for (const MediaFileRef& f : e.files) {
        if (!f.season || *f.season != season || !f.episode) continue;
        const qint64 from = *f.episode;
        const qint64 to = (f.episodeEnd && *f.episodeEnd > from) ? *f.episodeEnd : from;
        if (episode >= from && episode <= to) return true;
    }
    return false;
}

// Distinct texts in plain code-point order.
QStringList distinctSorted(QStringList texts) {
    QSet<QString> seen;
    QStringList out;
    for (QString& t : texts)
        if (!seen.contains(t)) {
            seen.insert(t);
            out.append(std::move(t));
        }
    std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return compareScalars(a, b) < 0; });
    return out;
}

} // namespace


// ---- facts of the current titles

std::shared_ptr<LibraryStore::QueryFacts> LibraryStore::facts() const {
    QueryCache& c = queries();
    return c.facts.get(c, c.entries, [&] {
        const QList<MediaEntry>& entries = m_entries;
        auto f = std::make_shared<QueryFacts>();
        f->sizes.reserve(size_t(entries.size()));
        f->years.reserve(size_t(entries.size()));
        for (const MediaEntry& e : entries) {
            f->sizes.push_back(sizeOf(e));
            f->years.push_back(int(yearNumber(e).value_or(0)));
            for (const EpisodeInfo& ep : e.episodes)
                if (ep.season >= 1 && ep.airDate) f->airDates.push_back(ep.airDate->toMSecsSinceEpoch());
        }
        return f;
    });
}

const QList<QCollatorSortKey>& LibraryStore::titleKeys(QueryFacts& f) const {
    QueryCache& c = queries();
    if (f.haveTitleKeys && c.enabled) return f.titleKeys;
    if (c.titleKeyByText.size() > 4 * m_entries.size() + 1024) c.titleKeyByText.clear();
    std::optional<QCollator> collator;
    f.titleKeys.clear();
    f.titleKeys.reserve(m_entries.size());
    for (const MediaEntry& e : m_entries) {
        const QString& text = e.displayTitle();
        auto it = c.titleKeyByText.constFind(text);
        if (it == c.titleKeyByText.cend() || !c.enabled) {
            if (!collator) collator = titleCollator();
            it = c.titleKeyByText.insert(text, collator->sortKey(text));
        }
        f.titleKeys.append(*it);
    }
    f.haveTitleKeys = true;
    return f.titleKeys;
}

qint64 LibraryStore::airDatesPassed(const QDateTime& at) const {
    return countPassed(facts()->airDates, at.toMSecsSinceEpoch());
}

qint64 LibraryStore::landingsPassed(const QDateTime& at) const {
    QueryCache& c = queries();
    const std::vector<qint64>& ends = c.landingEnds.get(c, c.arrivals, [&] {
        std::vector<qint64> out;
        for (const Arrival& a : m_arrivals)
            if (a.landedAt) out.push_back(a.landedAt->toMSecsSinceEpoch() + qint64(landingWindowSeconds * 1000));
        return out;
    });
    return countPassed(ends, at.toMSecsSinceEpoch());
}

std::vector<double> LibraryStore::progressOfEntries() const {
    QueryCache& c = queries();
    const QDateTime at = now();
    return c.progress.get(c, {c.entries, c.watch, airDatesPassed(at)}, [&] {
        std::vector<double> out;
        out.reserve(size_t(m_entries.size()));
        for (const MediaEntry& e : m_entries) out.push_back(m_watch.progress(e, at));
        return out;
    });
}

// Positions in `entries` in the given order (stable).
std::vector<int> LibraryStore::entriesOrder(SortOrder order) const {
    QueryCache& c = queries();
    return c.order.get(c, {c.entries, int(order)}, [&] {
        std::vector<int> idx(size_t(m_entries.size()));
        std::iota(idx.begin(), idx.end(), 0);
        const std::shared_ptr<QueryFacts> held = facts();
        QueryFacts& f = *held;
        switch (order) {
        case SortOrder::Title: {
            const QList<QCollatorSortKey>& keys = titleKeys(f);
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
            break;
        }
        case SortOrder::RecentlyAdded:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return m_entries.at(a).addedAt > m_entries.at(b).addedAt; });
            break;
        case SortOrder::Rating:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                return m_entries.at(a).rating.value_or(-1) > m_entries.at(b).rating.value_or(-1);
            });
            break;
        case SortOrder::Year:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return f.years[size_t(a)] > f.years[size_t(b)]; });
            break;
        case SortOrder::Size:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return f.sizes[size_t(a)] > f.sizes[size_t(b)]; });
            break;
        }
        return idx;
    });
}

bool LibraryStore::selects(const MediaEntry& e, const LibraryFilter& filter, const std::function<double()>& progress) const {
    using Kind = LibraryFilter::Kind;
    switch (filter.kind) {
    case Kind::Genre: return e.genres.contains(filter.name);
    case Kind::Tag: {
        const auto it = m_tagStore.assignments.constFind(e.id);
        return it != m_tagStore.assignments.cend() && it->contains(filter.name);
    }
    case Kind::PlexLibrary: return e.plexLibrary && *e.plexLibrary == filter.name;
    case Kind::All: return true;
    case Kind::Movies: return e.kind == MediaKind::Movie;
    case Kind::Shows: return e.kind == MediaKind::Show;
    case Kind::Watchlist: return m_watch.watchlist.contains(e.id);
    case Kind::InProgress: {
        const double p = progress();
        return (p > 0 && p < 1) || (p == 0 && m_watch.resume.contains(e.id));
    }
    case Kind::Unwatched: return progress() == 0;
    case Kind::AvailableOffline: return m_offlineAvailableIDs.contains(e.id);
    }
    return false;
}

std::vector<int> LibraryStore::selection(const LibraryFilter& filter) const {
    QueryCache& c = queries();
    const bool timed = filter.kind == LibraryFilter::Kind::InProgress || filter.kind == LibraryFilter::Kind::Unwatched;
    const QueryCache::AllKey key{c.entries, c.watch, c.tags, c.offline, 0, timed ? airDatesPassed(now()) : 0, 0, 0};
    auto it = c.selections.find(filter);
    if (it != c.selections.end() && c.enabled && it->first == key) return it->second;
    if (c.selections.size() > 64) c.selections.clear();
    std::vector<int> out;
    const std::vector<double> progress = timed ? progressOfEntries() : std::vector<double>();
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (selects(m_entries.at(i), filter, [&] { return progress[size_t(i)]; })) out.push_back(int(i));
    it = c.selections.insert(filter, {key, std::move(out)});
    return it->second;
}

bool LibraryStore::isEntriesList(const QList<MediaEntry>& list) const {
    return list.constData() == m_entries.constData() && list.size() == m_entries.size();
}

// ---- the queries

QList<MediaEntry> LibraryStore::filtered(const QList<MediaEntry>& list, const LibraryFilter& filter) const {
    if (filter.kind == LibraryFilter::Kind::All) return list;
    QList<MediaEntry> out;
    if (isEntriesList(list)) {
        const std::vector<int> picked = selection(filter);
        out.reserve(qsizetype(picked.size()));
        for (int i : picked) out.append(m_entries.at(i));
        return out;
    }
    const QDateTime at = now();
    for (const MediaEntry& e : list)
        if (selects(e, filter, [&] { return m_watch.progress(e, at); })) out.append(e);
    return out;
}

QList<MediaEntry> LibraryStore::sorted(const QList<MediaEntry>& list) const {
    std::vector<int> idx;
    if (isEntriesList(list)) {
        idx = entriesOrder(m_sortOrder);
    } else {
        idx.resize(size_t(list.size()));
        std::iota(idx.begin(), idx.end(), 0);
        switch (m_sortOrder) {
        case SortOrder::Title: {
            const QCollator collator = titleCollator();
            QList<QCollatorSortKey> keys;
            keys.reserve(list.size());
            for (const MediaEntry& e : list) keys.append(collator.sortKey(e.displayTitle()));
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
            break;
        }
        case SortOrder::RecentlyAdded:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return list.at(a).addedAt > list.at(b).addedAt; });
            break;
        case SortOrder::Rating:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return list.at(a).rating.value_or(-1) > list.at(b).rating.value_or(-1); });
            break;
        case SortOrder::Year:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                return yearNumber(list.at(a)).value_or(0) > yearNumber(list.at(b)).value_or(0);
            });
            break;
        case SortOrder::Size:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return sizeOf(list.at(a)) > sizeOf(list.at(b)); });
            break;
        }
    }
    QList<MediaEntry> out;
    out.reserve(list.size());
    for (int i : idx) out.append(list.at(i));
    return out;
}

QList<MediaEntry> LibraryStore::visibleEntries() const {
    QueryCache& c = queries();
    const LibraryFilter filter = m_browseFilter.value_or(m_filter);
    const QDateTime at = now();
    const QueryCache::AllKey key{c.entries, c.watch,          c.tags,            c.offline,
                                 c.arrivals, airDatesPassed(at), landingsPassed(at), int(m_sortOrder)};
    return c.visible.get(c, {key, filter, false}, [&] {
        const std::vector<int> order = entriesOrder(m_sortOrder);
        QList<MediaEntry> list;
        if (filter.kind == LibraryFilter::Kind::All) {
            list.reserve(m_entries.size());
            for (int i : order) list.append(m_entries.at(i));
        } else {
            std::vector<char> picked(size_t(m_entries.size()), 0);
            for (int i : selection(filter)) picked[size_t(i)] = 1;
            for (int i : order)
                if (picked[size_t(i)]) list.append(m_entries.at(i));
        }
        return pinningLanded(hidingBoxed(list));
    });
}

int LibraryStore::count(const LibraryFilter& filter) const {
    if (filter.kind == LibraryFilter::Kind::All) return int(m_entries.size());
    return int(selection(filter).size());
}

QStringList LibraryStore::genres() const {
    QueryCache& c = queries();
    return c.genres.get(c, c.entries, [&] {
        QStringList all;
        for (const MediaEntry& e : m_entries) all.append(e.genres);
        return distinctSorted(all);
    });
}

QStringList LibraryStore::plexLibraries() const {
    QueryCache& c = queries();
    return c.plexLibraries.get(c, c.entries, [&] {
        QStringList all;
        for (const MediaEntry& e : m_entries)
            if (e.plexLibrary) all.append(*e.plexLibrary);
        return distinctSorted(all);
    });
}

QList<MediaEntry> LibraryStore::movies() const {
    QueryCache& c = queries();
    return c.movies.get(c, c.entries, [&] { return filtered(m_entries, LibraryFilter(LibraryFilter::Kind::Movies)); });
}

QList<MediaEntry> LibraryStore::shows() const {
    QueryCache& c = queries();
    return c.shows.get(c, c.entries, [&] { return filtered(m_entries, LibraryFilter(LibraryFilter::Kind::Shows)); });
}

qint64 LibraryStore::totalMissing() const {
    QueryCache& c = queries();
    const QDateTime at = now();
    return c.totalMissing.get(c, {c.entries, airDatesPassed(at)}, [&] {
        qint64 missing = 0;
        for (const MediaEntry& e : m_entries) {
            if (e.kind != MediaKind::Show) continue;
            for (const EpisodeInfo& ep : e.episodes) {
                if (ep.airDate && *ep.airDate > at) continue;
                if (ep.season < 1) continue;
                if (!coversEpisode(e, ep.season, ep.number)) ++missing;
            }
        }
        return missing;
    });
}

qint64 LibraryStore::totalSize() const {
    QueryCache& c = queries();
    return c.totalSize.get(c, c.entries, [&] {
        const std::shared_ptr<QueryFacts> f = facts();
        return std::accumulate(f->sizes.cbegin(), f->sizes.cend(), qint64(0));
    });
}
