// The Home page's rails model: made on first use, refreshed once per pass of the event loop after
// a change of anything its answer reads. The card facts of its titles follow the store by
// themselves.

#include "plex/Connectivity.h"
#include "store/StoreInternal.h"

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
        m_railsModel = new HomeRailListModel(this, this);
        for (auto signal :
             {&LibraryStore::entriesChanged, &LibraryStore::watchChanged, &LibraryStore::tagStoreChanged,
              &LibraryStore::offlineAvailableIDsChanged, &LibraryStore::sortOrderChanged,
              &LibraryStore::filterChanged, &LibraryStore::browseFilterChanged,
              &LibraryStore::arrivalsChanged, &LibraryStore::arrivalInFlightChanged,
              &LibraryStore::librarySourceChanged, &LibraryStore::documentChanged})
            connect(this, signal, this, &LibraryStore::scheduleModelRefresh);
        if (Connectivity* c = Connectivity::Instance::current())
            connect(c, &Connectivity::isOfflineChanged, this, &LibraryStore::scheduleModelRefresh);
    }
    QList<HomeRailListModel::Rail> rails;
    for (const HomeRail& r : homeRails())
        rails.append({r.id, r.filter, r.entries, count(r.filter)});
    m_railsModel->apply(rails);
}
