// The browse queries: filters, sort orders, the grid's list, the sidebar's lists and the
// footer's totals, and the kept answers they share with the home queries.

#include "store/LibraryQueries.h"

#include "models/TextRules.h"
#include "store/StoreInternal.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace store_queries {

// Year number: the first four characters of the year text as a base-10 integer.
std::optional<qint64> yearNumber(const MediaEntry& e) {
    if (!e.year || e.year->isEmpty()) return std::nullopt;
    // Only the leading four characters are parsed, so a text such as "1999-2003" gives 1999. The
    // callers that sort turn an absent result into 0.
    return parseDecimal(QStringView(*e.year).left(4));
}

qint64 sizeOf(const MediaEntry& e) {
    qint64 sum = 0;
    for (const MediaFileRef& f : e.files)
        sum += f.sizeBytes;
    return sum;
}

// The localized, case-insensitive, numeric-aware order of titles in the user's locale. The C
// locale has no collation of its own; titles then sort as in English.
QCollator titleCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares runs of digits by value, so "Part 2" sorts before "Part 10".
    collator.setNumericMode(true);
    return collator;
}

// An instant equal to `now` counts as passed. The instants need no order, since each is tested.
// For an unchanged list, an equal count means the same instants have passed, which is why key()
// can hold this count in place of the time itself.
qint64 countPassed(const std::vector<qint64>& instants, qint64 now) {
    return std::count_if(instants.cbegin(), instants.cend(), [now](qint64 t) { return t <= now; });
}

} // namespace store_queries

using namespace store_queries;

namespace {

// A file lacking a season or an episode number covers nothing. Both ends of a range are included:
// a file with episode 3 and end 5 covers 3, 4 and 5.
bool coversEpisode(const MediaEntry& e, qint64 season, qint64 episode) {
    for (const MediaFileRef& f : e.files) {
        if (!f.season || *f.season != season || !f.episode) continue;
        const qint64 from = *f.episode;
        // An end that is absent, or not above the start, is ignored, and the file then stands for
        // its one episode.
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
            // The set takes its copy before the text is moved into the result; the other way round
            // it would record a moved-from string.
            seen.insert(t);
            out.append(std::move(t));
        }
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return compareScalars(a, b) < 0; });
    return out;
}

} // namespace

// Raises the revision of each input named in the set, so changed(Watch | Tags) raises slots 1 and
// 2. Bits from the fifth up are ignored here, because key() takes those values from the snapshot.
// Revisions start at 1, which keeps them apart from the 0 that key() leaves for an input that is
// not read.
void LibraryQueries::changed(unsigned inputs) {
    for (int i = 0; i < QueryInput::revisioned; ++i)
        if (inputs & (1u << i)) ++m_revisions[size_t(i)];
}

// Builds the stamp an answer is kept under. An input left out of `reads` stays at its default, so
// a change to it does not discard the answer; an answer that reads an input missing from its set
// would therefore be handed back stale.
LibraryQueries::Key LibraryQueries::key(const QuerySnapshot& in, unsigned reads) {
    Key k;
    for (int i = 0; i < QueryInput::revisioned; ++i)
        if (reads & (1u << i)) k.revisions[size_t(i)] = m_revisions[size_t(i)];
    if (reads & QueryInput::SortOrder) k.sortOrder = int(in.sortOrder);
    // This calls facts(), which calls key() again. The recursion ends because the reads of the
    // facts are the entries alone; adding the air dates to them would make it endless. The
    // landings below work the same way through their window ends.
    if (reads & QueryInput::AirDates) k.airDatesPassed = airDatesPassed(in);
    if (reads & QueryInput::Landings) k.landingsPassed = landingsPassed(in);
    if (reads & QueryInput::OfflinePlex) k.offlinePlex = in.offlinePlex;
    return k;
}

// ---- facts of the current titles

std::shared_ptr<LibraryQueries::Facts> LibraryQueries::facts(const QuerySnapshot& in) {
    // The caller gets a shared pointer of its own, so the facts it holds outlive a later refill of
    // the memo. With keeping turned off, each call builds a new set.
    return m_facts.get(m_enabled, key(in, QueryReads::facts), [&] {
        const QList<MediaEntry>& entries = in.entries;
        auto f = std::make_shared<Facts>();
        f->sizes.reserve(size_t(entries.size()));
        f->years.reserve(size_t(entries.size()));
        for (const MediaEntry& e : entries) {
            f->sizes.push_back(sizeOf(e));
            f->years.push_back(int(yearNumber(e).value_or(0)));
            // The season and air date conditions match those in totalMissing(), so the count of
            // passed dates changes whenever an episode there becomes due.
            for (const EpisodeInfo& ep : e.episodes)
                if (ep.season >= 1 && ep.airDate) f->airDates.push_back(ep.airDate->toMSecsSinceEpoch());
        }
        return f;
    });
}

// Fills the sort keys on first need, since no order but the title order uses them. The keys stand
// at the same positions as the entries, and `f` must be the facts of this same snapshot.
const QList<QCollatorSortKey>& LibraryQueries::titleKeys(const QuerySnapshot& in, Facts& f) {
    if (f.haveTitleKeys && m_enabled) return f.titleKeys;
    // Texts of titles that were renamed or removed stay in the cache, so it is emptied once it
    // outgrows the library: with 1000 titles, above 5024 texts. It is done before the loop, while
    // no iterator into the hash is held.
    if (m_titleKeyByText.size() > 4 * in.entries.size() + 1024) m_titleKeyByText.clear();
    std::optional<QCollator> collator;
    f.titleKeys.clear();
    f.titleKeys.reserve(in.entries.size());
    for (const MediaEntry& e : in.entries) {
        const QString& text = e.displayTitle();
        auto it = m_titleKeyByText.constFind(text);
        if (it == m_titleKeyByText.cend() || !m_enabled) {
            // The collator is built at the first text without a key, so a pass where all texts are
            // known never makes one.
            if (!collator) collator = titleCollator();
            it = m_titleKeyByText.insert(text, collator->sortKey(text));
        }
        // The key is copied out at once, as a later insert may rehash and invalidate the iterator.
        f.titleKeys.append(*it);
    }
    f.haveTitleKeys = true;
    return f.titleKeys;
}

// Only the comparison with the clock is repeated for each question; the dates themselves come from
// the kept facts.
qint64 LibraryQueries::airDatesPassed(const QuerySnapshot& in) {
    return countPassed(facts(in)->airDates, in.now.toMSecsSinceEpoch());
}

qint64 LibraryQueries::landingsPassed(const QuerySnapshot& in) {
    // What is kept is the instant each landing window closes, landing time plus window in
    // milliseconds. Arrivals that have not landed add none. The count below uses the same boundary
    // as pinningLanded(): exactly at the end of the window, the title is no longer pinned.
    const std::vector<qint64>& ends = m_landingEnds.get(m_enabled, key(in, QueryReads::landingEnds), [&] {
        std::vector<qint64> out;
        for (const Arrival& a : in.arrivals)
            if (a.landedAt)
                out.push_back(a.landedAt->toMSecsSinceEpoch() +
                              qint64(LibraryStore::landingWindowSeconds * 1000));
        return out;
    });
    return countPassed(ends, in.now.toMSecsSinceEpoch());
}

std::vector<double> LibraryQueries::progressOfEntries(const QuerySnapshot& in) {
    // Progress depends on the time, yet the key holds no clock value, only the number of air dates
    // passed. The values are kept until that number, the entries or the watch state changes.
    return m_progress.get(m_enabled, key(in, QueryReads::progress), [&] {
        std::vector<double> out;
        out.reserve(size_t(in.entries.size()));
        for (const MediaEntry& e : in.entries)
            out.push_back(in.watch.progress(e, in.now));
        return out;
    });
}

// Positions in `entries` in the given order (stable).
std::vector<int> LibraryQueries::entriesOrder(const QuerySnapshot& in, SortOrder order) {
    const QList<MediaEntry>& entries = in.entries;
    // The order asked for is part of the key on its own, because it need not be the snapshot's
    // sort order. One order is kept at a time, so asking for another replaces it.
    return m_order.get(m_enabled, {key(in, QueryReads::order), int(order)}, [&] {
        std::vector<int> idx(size_t(entries.size()));
        std::iota(idx.begin(), idx.end(), 0);
        // Holding the pointer keeps the facts alive for as long as the comparators below refer to
        // them.
        const std::shared_ptr<Facts> held = facts(in);
        Facts& f = *held;
        switch (order) {
        case SortOrder::Title: {
            const QList<QCollatorSortKey>& keys = titleKeys(in, f);
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
            break;
        }
        case SortOrder::RecentlyAdded:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return entries.at(a).addedAt > entries.at(b).addedAt; });
            break;
        case SortOrder::Rating:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                // A title without a rating counts as -1 and so comes after one rated 0.
                return entries.at(a).rating.value_or(-1) > entries.at(b).rating.value_or(-1);
            });
            break;
        case SortOrder::Year:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return f.years[size_t(a)] > f.years[size_t(b)]; });
            break;
        case SortOrder::Size:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return f.sizes[size_t(a)] > f.sizes[size_t(b)]; });
            break;
        }
        return idx;
    });
}

// Decides whether one title passes the filter. Progress comes as a function so that its cost falls
// on the two kinds that ask for it. selection() relies on exactly those two kinds calling it.
bool LibraryQueries::selects(const QuerySnapshot& in, const MediaEntry& e, const LibraryFilter& filter,
                             const std::function<double()>& progress) {
    using Kind = LibraryFilter::Kind;
    switch (filter.kind) {
    case Kind::Genre:
        return e.genres.contains(filter.name);
    case Kind::Tag: {
        // A title filed nowhere may have no assignments at all, so the lookup has to be checked
        // before the name is.
        const auto it = in.tags.assignments.constFind(e.id);
        return it != in.tags.assignments.cend() && it->contains(filter.name);
    }
    case Kind::PlexLibrary:
        return e.plexLibrary && *e.plexLibrary == filter.name;
    case Kind::All:
        return true;
    case Kind::Movies:
        return e.kind == MediaKind::Movie;
    case Kind::Shows:
        return e.kind == MediaKind::Show;
    case Kind::Watchlist:
        return in.watch.watchlist.contains(e.id);
    case Kind::InProgress: {
        const double p = progress();
        // Progress of 0.4 is in progress and 1 is not. A title at 0 is included when it has a
        // resume entry, and such a title also passes the unwatched filter below, which looks at
        // progress alone.
        return (p > 0 && p < 1) || (p == 0 && in.watch.resume.contains(e.id));
    }
    case Kind::Unwatched:
        return progress() == 0;
    case Kind::AvailableOffline:
        return in.offlineAvailableIDs.contains(e.id);
    }
    return false;
}

std::vector<int> LibraryQueries::selection(const QuerySnapshot& in, const LibraryFilter& filter) {
    // These must be the kinds for which selects() calls `progress`. For the others the vector
    // below stays empty, so a further kind that reads progress without being listed here would
    // index past its end.
    const bool timed =
        filter.kind == LibraryFilter::Kind::InProgress || filter.kind == LibraryFilter::Kind::Unwatched;
    const Key k = key(in, timed ? QueryReads::timedSelection : QueryReads::selection);
    auto it = m_selections.find(filter);
    if (it != m_selections.end() && m_enabled && it->first == k) return it->second;
    // The cap bounds the number of filters kept. Clearing invalidates `it`, which is not read
    // again before the insert below assigns it anew.
    if (m_selections.size() > 64) m_selections.clear();
    std::vector<int> out;
    const std::vector<double> progress = timed ? progressOfEntries(in) : std::vector<double>();
    for (qsizetype i = 0; i < in.entries.size(); ++i)
        if (selects(in, in.entries.at(i), filter, [&] { return progress[size_t(i)]; })) out.push_back(int(i));
    // Inserting replaces a stale answer kept for the same filter.
    it = m_selections.insert(filter, {k, std::move(out)});
    return it->second;
}

// Recognises the library's own list by its shared buffer and length, without comparing titles. An
// equal list with a buffer of its own is not recognised and takes the slower path in filtered()
// and sorted(), which is meant for arbitrary lists.
bool LibraryQueries::isEntriesList(const QuerySnapshot& in, const QList<MediaEntry>& list) {
    return list.constData() == in.entries.constData() && list.size() == in.entries.size();
}

// ---- the queries

QList<MediaEntry> LibraryQueries::filtered(const QuerySnapshot& in, const QList<MediaEntry>& list,
                                           const LibraryFilter& filter) {
    if (filter.kind == LibraryFilter::Kind::All) return list;
    QList<MediaEntry> out;
    if (isEntriesList(in, list)) {
        const std::vector<int> picked = selection(in, filter);
        out.reserve(qsizetype(picked.size()));
        for (int i : picked)
            out.append(in.entries.at(i));
        return out;
    }
    // The kept selections hold positions in the entries, which mean nothing for another list, so
    // each title is tested directly and its progress is worked out only if the filter asks.
    for (const MediaEntry& e : list)
        if (selects(in, e, filter, [&] { return in.watch.progress(e, in.now); })) out.append(e);
    return out;
}

QList<MediaEntry> LibraryQueries::sorted(const QuerySnapshot& in, const QList<MediaEntry>& list) {
    std::vector<int> idx;
    if (isEntriesList(in, list)) {
        idx = entriesOrder(in, in.sortOrder);
    } else {
        // The cases below repeat the rules of entriesOrder() for a list that has no kept facts. A
        // change to one set of comparators has to be made in the other too, or the same titles
        // would sort differently depending on the list they arrive in.
        idx.resize(size_t(list.size()));
        std::iota(idx.begin(), idx.end(), 0);
        switch (in.sortOrder) {
        case SortOrder::Title: {
            const QCollator collator = titleCollator();
            // One key per title is made up front, so the sort compares finished keys and does not
            // collate the texts again at each comparison.
            QList<QCollatorSortKey> keys;
            keys.reserve(list.size());
            for (const MediaEntry& e : list)
                keys.append(collator.sortKey(e.displayTitle()));
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
            break;
        }
        case SortOrder::RecentlyAdded:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return list.at(a).addedAt > list.at(b).addedAt; });
            break;
        case SortOrder::Rating:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                return list.at(a).rating.value_or(-1) > list.at(b).rating.value_or(-1);
            });
            break;
        case SortOrder::Year:
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                return yearNumber(list.at(a)).value_or(0) > yearNumber(list.at(b)).value_or(0);
            });
            break;
        case SortOrder::Size:
            std::stable_sort(idx.begin(), idx.end(),
                             [&](int a, int b) { return sizeOf(list.at(a)) > sizeOf(list.at(b)); });
            break;
        }
    }
    QList<MediaEntry> out;
    out.reserve(list.size());
    for (int i : idx)
        out.append(list.at(i));
    return out;
}

// Produces the grid in the order filter, sort, hide, pin. The kept answer is stamped with the
// filter as well as with everything the later steps read, including the arrivals and the windows
// that have closed.
QList<MediaEntry> LibraryQueries::visibleEntries(const QuerySnapshot& in) {
    const LibraryFilter& filter = in.browseFilter;
    return m_visible.get(m_enabled, {key(in, QueryReads::grid), filter}, [&] {
        const std::vector<int> order = entriesOrder(in, in.sortOrder);
        QList<MediaEntry> list;
        if (filter.kind == LibraryFilter::Kind::All) {
            list.reserve(in.entries.size());
            for (int i : order)
                list.append(in.entries.at(i));
        } else {
            // The selection comes in library order, so it is turned into marks and the sorted
            // positions are walked instead. With order 2, 0, 1 and titles 1 and 2 selected, the
            // result is 2, 1, and nothing is sorted again.
            std::vector<char> picked(size_t(in.entries.size()), 0);
            for (int i : selection(in, filter))
                picked[size_t(i)] = 1;
            for (int i : order)
                if (picked[size_t(i)]) list.append(in.entries.at(i));
        }
        // Hiding comes first, but it lets the arrival in flight through, so that pinning can then
        // place it at the front.
        return pinningLanded(in, hidingBoxed(in, list));
    });
}

const QHash<QString, int>& LibraryQueries::folderCounts(const QuerySnapshot& in) {
    return m_folderCounts.get(m_enabled, key(in, QueryReads::folderCounts), [&] {
        QHash<QString, int> counts;
        if (in.tags.assignments.isEmpty()) return counts;
        // The walk goes over the titles and not over the assignments, so an assignment whose title
        // is no longer in the library is not counted. A title filed in two folders adds to both.
        for (const MediaEntry& e : in.entries) {
            const auto it = in.tags.assignments.constFind(e.id);
            if (it == in.tags.assignments.cend()) continue;
            for (const QString& name : *it)
                ++counts[name];
        }
        return counts;
    });
}

int LibraryQueries::count(const QuerySnapshot& in, const LibraryFilter& filter) {
    if (filter.kind == LibraryFilter::Kind::All) return int(in.entries.size());
    // Every folder row and card asks in one render: one walk answers them all.
    if (filter.kind == LibraryFilter::Kind::Tag) return folderCounts(in).value(filter.name);
    // This is the size of the plain selection, so titles the grid hides while their arrival is
    // pending are still counted.
    return int(selection(in, filter).size());
}

QStringList LibraryQueries::genres(const QuerySnapshot& in) {
    return m_genres.get(m_enabled, key(in, QueryReads::titles), [&] {
        QStringList all;
        for (const MediaEntry& e : in.entries)
            all.append(e.genres);
        return distinctSorted(all);
    });
}

QStringList LibraryQueries::plexLibraries(const QuerySnapshot& in) {
    return m_plexLibraries.get(m_enabled, key(in, QueryReads::titles), [&] {
        QStringList all;
        for (const MediaEntry& e : in.entries)
            if (e.plexLibrary) all.append(*e.plexLibrary);
        return distinctSorted(all);
    });
}

QList<MediaEntry> LibraryQueries::movies(const QuerySnapshot& in) {
    // The key names the entries alone, although the selection used inside has a wider one. That
    // holds because the kind is a field of the title, and it spares this list from being rebuilt
    // when only the watch state changes. The list of shows is kept the same way.
    return m_movies.get(m_enabled, key(in, QueryReads::titles),
                        [&] { return filtered(in, in.entries, LibraryFilter(LibraryFilter::Kind::Movies)); });
}

QList<MediaEntry> LibraryQueries::shows(const QuerySnapshot& in) {
    return m_shows.get(m_enabled, key(in, QueryReads::titles),
                       [&] { return filtered(in, in.entries, LibraryFilter(LibraryFilter::Kind::Shows)); });
}

qint64 LibraryQueries::totalMissing(const QuerySnapshot& in) {
    return m_totalMissing.get(m_enabled, key(in, QueryReads::missing), [&] {
        qint64 missing = 0;
        for (const MediaEntry& e : in.entries) {
            if (e.kind != MediaKind::Show) continue;
            for (const EpisodeInfo& ep : e.episodes) {
                // An episode without an air date is not skipped here, so it counts as missing when
                // no file covers it. One airing exactly now is due as well, in line with
                // countPassed().
                if (ep.airDate && *ep.airDate > in.now) continue;
                if (ep.season < 1) continue;
                if (!coversEpisode(e, ep.season, ep.number)) ++missing;
            }
        }
        return missing;
    });
}

qint64 LibraryQueries::totalSize(const QuerySnapshot& in) {
    return m_totalSize.get(m_enabled, key(in, QueryReads::titles), [&] {
        const std::shared_ptr<Facts> f = facts(in);
        // The sum takes the type of its starting value, so the qint64 zero is needed: a plain 0
        // would add up in int, which large files overflow.
        return std::accumulate(f->sizes.cbegin(), f->sizes.cend(), qint64(0));
    });
}

// ---- the arrivals' part of the grid

QSet<QString> LibraryQueries::pendingArrivalIDs(const QList<Arrival>& arrivals) {
    QSet<QString> ids;
    for (const Arrival& a : arrivals)
        if (!a.landedAt) ids.insert(a.entryID);
    return ids;
}

QList<MediaEntry> LibraryQueries::hidingBoxed(const QuerySnapshot& in, const QList<MediaEntry>& list) {
    const QSet<QString> boxed = pendingArrivalIDs(in.arrivals);
    // Returning the list itself keeps its shared buffer and copies no titles.
    if (boxed.isEmpty()) return list;
    QList<MediaEntry> out;
    out.reserve(list.size());
    for (const MediaEntry& e : list)
        if (!boxed.contains(e.id) || (in.arrivalInFlight && e.id == *in.arrivalInFlight)) out.append(e);
    return out;
}

QList<MediaEntry> LibraryQueries::pinningLanded(const QuerySnapshot& in, const QList<MediaEntry>& list) {
    if (in.arrivals.isEmpty() && !in.arrivalInFlight) return list;
    QHash<QString, const Arrival*> first;
    // When a title has several arrivals the first one decides, as it does in recentlyLanded(). The
    // stored pointers refer into the snapshot's arrivals, which stay unchanged during the call.
    for (const Arrival& a : in.arrivals)
        if (!first.contains(a.entryID)) first.insert(a.entryID, &a);
    const QDateTime& at = in.now;
    QList<std::pair<QDateTime, const MediaEntry*>> pinned;
    QList<const MediaEntry*> rest;
    for (const MediaEntry& e : list) {
        if (in.arrivalInFlight && e.id == *in.arrivalInFlight) {
            // The far-future instant makes the title in flight sort ahead of the landed ones.
            pinned.append({distantFuture(), &e});
            continue;
        }
        const Arrival* a = first.value(e.id);
        // A title without an arrival gives a null pointer here. The comparison is strict, so a
        // title leaves the front at the moment its window ends.
        if (a && a->landedAt &&
            double(a->landedAt->msecsTo(at)) / 1000.0 < LibraryStore::landingWindowSeconds) {
            pinned.append({*a->landedAt, &e});
            continue;
        }
        rest.append(&e);
    }
    if (pinned.isEmpty()) return list;
    // The latest landing comes first; titles that landed at the same instant keep their order from
    // the grid, as do the unpinned ones that follow.
    std::stable_sort(pinned.begin(), pinned.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    QList<MediaEntry> out;
    out.reserve(list.size());
    for (const auto& p : pinned)
        out.append(*p.second);
    for (const MediaEntry* e : rest)
        out.append(*e);
    return out;
}

std::optional<QDateTime> LibraryQueries::recentlyLanded(const QuerySnapshot& in, const MediaEntry& entry) {
    const auto it = std::find_if(in.arrivals.cbegin(), in.arrivals.cend(),
                                 [&](const Arrival& a) { return a.entryID == entry.id; });
    // Only the first arrival found is looked at: if it has not landed, the answer is none, even
    // when a later arrival of the same title has.
    if (it == in.arrivals.cend() || !it->landedAt) return std::nullopt;
    if (double(it->landedAt->msecsTo(in.now)) / 1000.0 < LibraryStore::landingWindowSeconds)
        return it->landedAt;
    return std::nullopt;
}
