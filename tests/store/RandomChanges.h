#pragma once

#include "models/Library.h"
#include "store/LibraryStore.h"
#include "store/StoreTypes.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <functional>

// One random edit of the store's titles, as a scan or the user makes them: a title renamed,
// removed, added (made by `added` for the step) or rated anew, one marked watched, or another
// sort order. The titles are set afterwards.
inline void makeRandomChange(LibraryStore& store, QRandomGenerator& random, int step,
                             const std::function<MediaEntry(int step)>& added) {
    QList<MediaEntry> changed = store.entries();
    const int at = int(random.bounded(qint64(changed.size())));
    switch (random.bounded(6)) {
    case 0:
        changed[at].title = QStringLiteral("Title %1").arg(random.bounded(40));
        break;
    case 1:
        changed.removeAt(at);
        break;
    case 2:
        changed.insert(at, added(step));
        break;
    case 3:
        changed[at].rating = random.bounded(10.0);
        break;
    case 4:
        store.toggleWatched(changed[at]);
        break;
    case 5:
        store.setSortOrder(allSortOrders[random.bounded(int(allSortOrders.size()))]);
        break;
    }
    store.setEntries(changed);
}
