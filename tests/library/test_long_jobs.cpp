#include "TestSupport.h"
#include "library/LibraryScanner.h"
#include "library/LocalCopies.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Every thread of Qt's global pool (the one short work such as image decoding runs on) held
// until the object goes.
class BusyGlobalPool {
public:
    BusyGlobalPool() : m_pool(QThreadPool::globalInstance()), m_saved(m_pool->maxThreadCount()) {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] {
            m_running.release();
            m_release.acquire();
        });
        m_running.acquire();
    }
    ~BusyGlobalPool() {
        m_release.release();
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(m_saved);
    }

private:
    QThreadPool* m_pool;
    int m_saved;
    QSemaphore m_running;
    QSemaphore m_release;
};

// Long jobs run on a pool of their own: they neither wait for the threads of short work nor
// take them.
TEST(LongJobs, ScanAndIndexingRunBesideABusyGlobalPool) {
    QTemporaryDir dir;
    // Enough files that the scan parses their names on several threads.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(makeSparseFile(dir.path() + QStringLiteral("/Film %1 (2001).mkv").arg(i), 30 * MiB));

    const BusyGlobalPool busy;
    auto scan = awaitFuture(LibraryScanner::scan({QUrl::fromLocalFile(dir.path())}, {20 * MiB}), 30000);
    ASSERT_TRUE(scan.isFinished());
    ASSERT_EQ(scan.resultCount(), 1);
    EXPECT_EQ(scan.result().found, 1500);

    LocalCopies copies;
    const auto index = awaitFuture(copies.index({dir.path()}), 30000);
    ASSERT_TRUE(index.isFinished());
    EXPECT_EQ(copies.count(), 1500);
}

} // namespace
