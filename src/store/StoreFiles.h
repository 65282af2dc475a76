#pragma once

#include "models/Tag.h"
#include "models/Watch.h"

// Where the store's saves go: the library files' background writer. Each save hands over a copy
// and returns at once; the writer encodes it off the GUI thread and writes the file whole and
// atomically, the latest save of a file replacing one still waiting. A failed write is logged
// and changes nothing in memory.
class StoreFiles {
public:
    StoreFiles() = default;
    ~StoreFiles(); // flushes
    StoreFiles(const StoreFiles&) = delete;
    StoreFiles& operator=(const StoreFiles&) = delete;

    void saveWatch(const WatchState& state);
    void saveTags(const TagStore& tags);

    // Blocks until every save handed over so far is on disk (or has failed).
    void flush();
};
