#include "app/StoreCalls.h"

#include "store/LibraryStore.h"

namespace StoreCalls {

QCoro::Task<> reload(LibraryStore& store) {
    store.reload();
    co_return;
}

void reloadDetached(LibraryStore& store) { store.reload(); }

// The reconnection comes with the Plex loading; until then there is nothing to reconnect.
QCoro::Task<> reconnectPlexIfNeeded(LibraryStore& store) {
    (void)store;
    co_return;
}

} // namespace StoreCalls
