#pragma once

#include "models/Tag.h"
#include "models/Watch.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <chrono>
#include <functional>
#include <optional>

// Where the store's saves go. Each save takes an immutable copy of the document and returns at
// once; a worker encodes it and writes the file whole and atomically. Saves of one file that
// arrive while an earlier one is waiting replace it (the latest wins). A failed write is logged
// and changes nothing else.
class StoreFiles {
public:
    StoreFiles();
    ~StoreFiles(); // flushes
    StoreFiles(const StoreFiles&) = delete;
    StoreFiles& operator=(const StoreFiles&) = delete;

    void saveWatch(WatchState copy);
    void saveTags(TagStore copy);

    // Blocks until every save handed over so far is on disk (or has failed).
    void flush();

    // Every write waits this long first, so tests can catch a save still in flight.
    void setWriteDelayForTesting(std::chrono::milliseconds delay);

private:
    using Encoder = std::function<std::optional<QByteArray>()>;
    struct Slot {
        std::optional<Encoder> pending;
        bool running = false;
    };

    void submit(const QString& fileName, Encoder encode);
    void drain(const QString& fileName);

    QThreadPool m_pool;
    QMutex m_mutex;
    QWaitCondition m_idle;
    QHash<QString, Slot> m_slots;
    std::chrono::milliseconds m_delay{0};
};
