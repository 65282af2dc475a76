// The views' list models: made on first use, refreshed once per pass of the event loop after a
// change of anything their answers read.

#include "plex/Connectivity.h"
#include "store/StoreInternal.h"

namespace {

void ensure(LibraryStore& store, EntryListModel*& model) {
    if (!model) model = new EntryListModel(&store);
}

} // namespace

EntryListModel* LibraryStore::browseModel() {
    refreshModels();
    return m_browseModel;
}

EntryListModel* LibraryStore::searchModel() {
    refreshModels();
    return m_searchModel;
}

HomeRailListModel* LibraryStore::railsModel() {
    refreshModels();
    return m_railsModel;
}

void LibraryStore::scheduleModelRefresh() {
    if (m_modelRefreshQueued) return;
    m_modelRefreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_modelRefreshQueued = false;
            refreshModels();
        },
        Qt::QueuedConnection);
}

void LibraryStore::refreshModels() {
    if (!m_railsModel) {
        ensure(*this, m_browseModel);
        ensure(*this, m_searchModel);
        m_railsModel = new HomeRailListModel(this);
        for (auto signal : {&LibraryStore::entriesChanged, &LibraryStore::watchChanged, &LibraryStore::tagStoreChanged,
                            &LibraryStore::offlineAvailableIDsChanged, &LibraryStore::sortOrderChanged,
                            &LibraryStore::filterChanged, &LibraryStore::browseFilterChanged,
                            &LibraryStore::arrivalsChanged, &LibraryStore::arrivalInFlightChanged,
                            &LibraryStore::librarySourceChanged, &LibraryStore::searchTextChanged,
                            &LibraryStore::documentChanged})
            connect(this, signal, this, &LibraryStore::scheduleModelRefresh);
        if (Connectivity* c = Connectivity::Instance::current())
            connect(c, &Connectivity::isOfflineChanged, this, &LibraryStore::scheduleModelRefresh);
    }
    m_browseModel->apply(visibleEntries());
    m_searchModel->apply(results(m_searchText));
    QList<HomeRailListModel::Rail> rails;
    for (const HomeRail& r : homeRails()) rails.append({r.id, r.filter, r.entries, count(r.filter)});
    m_railsModel->apply(rails);
}
