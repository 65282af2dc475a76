#pragma once

#include "models/Tag.h"
#include "models/Watch.h"

#include <QHash>
#include <QString>

#include <optional>

class LibraryStore;

// Where the store's saves go: the library files' background writer. Each save hands over a copy
// and returns at once; the writer encodes it off the GUI thread and writes the file whole and
// atomically, the latest save of a file replacing one still waiting. A failed write is logged,
// tried again later and changes nothing in memory. While writes into the support folder fail
// (the store's, the views', the writer's later tries), the store shows a notice that says why.
class StoreFiles {
public:
    // Tells `store` (on its thread) when its save failure notice changes.
    explicit StoreFiles(LibraryStore* store = nullptr);
    ~StoreFiles(); // flushes
    StoreFiles(const StoreFiles&) = delete;
    StoreFiles& operator=(const StoreFiles&) = delete;

    void saveWatch(const WatchState& state);
    void saveTags(const TagStore& tags);

    // Blocks until every save handed over so far is on disk (or has failed).
    void flush();

    // "Vantile can't save changes to its library folder: <reason>." while the last write of any
    // of the files failed; empty once each has been written again.
    QString failureNotice() const;

private:
    // On the store's thread, for each write of the writer's.
    void written(const QString& path, const std::optional<QString>& failure);

    LibraryStore* m_store;
    int m_listener = 0;
    QHash<QString, QString> m_failing; // path -> why its last write failed
    QString m_reason;                  // the one the notice gives
};
