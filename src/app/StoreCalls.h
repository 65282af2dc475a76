#pragma once

#include <QCoro/QCoroTask>

class LibraryStore;

// The store's asynchronous operations the shell awaits, in one place.
namespace StoreCalls {

// Loads the library from its source (a Plex load or a folder scan).
QCoro::Task<> reload(LibraryStore& store);
// Starts reload() and returns at once.
void reloadDetached(LibraryStore& store);
// Probes and, when needed, rediscovers the Plex server; a second call while one runs returns.
QCoro::Task<> reconnectPlexIfNeeded(LibraryStore& store);

} // namespace StoreCalls
