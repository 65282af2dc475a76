// The store's queries: each forwards to the queries part with a snapshot of the store's inputs.
// The part learns which inputs changed from the store's change signals.

#include "plex/Connectivity.h"
#include "store/LibraryQueries.h"
#include "store/StoreInternal.h"

// Answers questions about the library by passing a fresh QuerySnapshot to a LibraryQueries object
// that queries() creates on first use and the store owns. That object learns through the store's
// change signals which inputs moved, so a changed input has to emit its signal or an answer kept
// for the old value may be returned. The static queries, such as isNew(), work from the snapshot
// alone and do not create the object.
void LibraryStore::QueriesDeleter::operator()(LibraryQueries* queries) const {
    delete queries;
}

// The early return matters beyond speed: the signals are connected only when the object is
// created, so repeated calls do not add further handlers.
LibraryQueries& LibraryStore::queries() const {
    if (m_queries) return *m_queries;
    m_queries.reset(new LibraryQueries);
    LibraryQueries* q = m_queries.get();
    auto* self = const_cast<LibraryStore*>(this);
    using namespace QueryInput;
    // The inputs each change signal changes. A new document comes with start-up, which also
    // sets the folders and arrivals directly.
    const std::pair<void (LibraryStore::*)(), unsigned> inputs[] = {
        {&LibraryStore::entriesChanged, Entries},   {&LibraryStore::watchChanged, Watch},
        {&LibraryStore::tagStoreChanged, Tags},     {&LibraryStore::offlineAvailableIDsChanged, Offline},
        {&LibraryStore::arrivalsChanged, Arrivals}, {&LibraryStore::arrivalInFlightChanged, Arrivals},
        {&LibraryStore::documentChanged, all},
    };
    // Each handler copies its mask, because the array is local to this call. The store is the
    // context object, so the connections end with it.
    for (const auto& [signal, changed] : inputs)
        connect(self, signal, self, [q, changed = changed] { q->changed(changed); });
    return *q;
}

// A browse filter, when set, takes the place of the ordinary filter. The offline flag needs a Plex
// source and a Connectivity object that reports offline; without that object the store counts as
// online. The time is read once, so one query judges everything by the same instant.
QuerySnapshot LibraryStore::querySnapshot() const {
    const Connectivity* connectivity = Connectivity::Instance::current();
    return QuerySnapshot{
        m_entries,
        m_watch,
        m_tagStore,
        m_offlineAvailableIDs,
        m_arrivals,
        m_arrivalInFlight,
        m_sortOrder,
        m_browseFilter.value_or(m_filter),
        m_librarySource == LibrarySource::Plex && connectivity && connectivity->isOffline(),
        now(),
    };
}

// The list and the filter are the caller's, while the snapshot supplies the state around them,
// such as the watch state and tags.
QList<MediaEntry> LibraryStore::filtered(const QList<MediaEntry>& list, const LibraryFilter& filter) const {
    return queries().filtered(querySnapshot(), list, filter);
}

QList<MediaEntry> LibraryStore::sorted(const QList<MediaEntry>& list) const {
    return queries().sorted(querySnapshot(), list);
}

QList<MediaEntry> LibraryStore::visibleEntries() const {
    return queries().visibleEntries(querySnapshot());
}

int LibraryStore::count(const LibraryFilter& filter) const {
    return queries().count(querySnapshot(), filter);
}

QStringList LibraryStore::genres() const {
    return queries().genres(querySnapshot());
}

QStringList LibraryStore::plexLibraries() const {
    return queries().plexLibraries(querySnapshot());
}

QList<MediaEntry> LibraryStore::movies() const {
    return queries().movies(querySnapshot());
}

QList<MediaEntry> LibraryStore::shows() const {
    return queries().shows(querySnapshot());
}

qint64 LibraryStore::totalMissing() const {
    return queries().totalMissing(querySnapshot());
}

qint64 LibraryStore::totalSize() const {
    return queries().totalSize(querySnapshot());
}

QList<LibraryStore::HomeRail> LibraryStore::homeRails() const {
    return queries().homeRails(querySnapshot());
}

QStringList LibraryStore::railGenres() const {
    return queries().railGenres(querySnapshot());
}

QList<MediaEntry> LibraryStore::currentlyWatching() const {
    return queries().currentlyWatching(querySnapshot());
}

bool LibraryStore::isNew(const MediaEntry& entry) const {
    return LibraryQueries::isNew(querySnapshot(), entry);
}

QList<MediaEntry> LibraryStore::recommendations(const MediaEntry& after, int limit) const {
    return LibraryQueries::recommendations(querySnapshot(), after, limit);
}

QList<MediaEntry> LibraryStore::related(const MediaEntry& to, int limit) const {
    return LibraryQueries::related(querySnapshot(), to, limit);
}

QList<MediaEntry> LibraryStore::results(const QString& text) const {
    return queries().results(querySnapshot(), text);
}
