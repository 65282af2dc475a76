/*
 * Checks that indexing local copies finishes while the global thread pool is fully occupied. A
 * guard object shrinks that pool to one thread and parks a job on it; the store is then given a
 * folder with one matching file and must still report the copy and the title it belongs to.
 */
#include "StoreTestSupport.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

class OfflineIndexTest : public StoreTest {};

// Holds every thread of Qt's global pool until it goes.
class HeldGlobalPool {
public:
    HeldGlobalPool() : m_previous(QThreadPool::globalInstance()->maxThreadCount()) {
        // The old limit is read first, in the initialiser list, so the destructor can restore it.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        m_held = QtConcurrent::run([this] {
            m_started.release();
            m_release.acquire();
        });
        // Waits until the job really runs; while it is only queued, the thread could still take
        // other work.
        m_started.acquire();
    }
    ~HeldGlobalPool() {
        // Released before waiting, or the job would never end and waitForFinished() would hang.
        m_release.release();
        m_held.waitForFinished();
        QThreadPool::globalInstance()->setMaxThreadCount(m_previous);
    }
    HeldGlobalPool(const HeldGlobalPool&) = delete;
    HeldGlobalPool& operator=(const HeldGlobalPool&) = delete;

private:
    const int m_previous;
    QSemaphore m_started;
    QSemaphore m_release;
    QFuture<void> m_held;
};

} // namespace

// Indexing is a long job: it needs no thread of the pool that short work runs on.
TEST_F(OfflineIndexTest, IndexingLocalCopiesNeedsNoGlobalPoolThread) {
    const QString copies = home.path() + QStringLiteral("/copies");
    ASSERT_TRUE(makeSparseFile(copies + QStringLiteral("/Tin.Harbor.S01E01.mkv"), 4096));
    MediaEntry served = show(QStringLiteral("show:tin harbor"), {});
    MediaFileRef file;
    file.path = QStringLiteral("https://plex.example:32400/library/parts/2/file.mkv");
    // Differs from the file on disk in case only, so the match has to ignore case.
    file.filename = QStringLiteral("tin.harbor.s01e01.MKV");
    served.files = {file};
    LibraryDocument doc;
    doc.entries = {served};
    putJson(Persistence::libraryFile, doc);
    auto store = started();
    ASSERT_TRUE(spinUntil([&] { return store->entries().size() == 1; }));

    HeldGlobalPool held;
    store->setOfflineFolders({copies});
    EXPECT_TRUE(spinUntil([&] { return store->localCopyCount() == 1; }));
    EXPECT_TRUE(spinUntil(
        [&] { return store->offlineAvailableIDs() == QSet<QString>{QStringLiteral("show:tin harbor")}; }));
}
