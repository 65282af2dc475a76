#include "StoreTestSupport.h"

#include "FileFaults.h"
#include "platform/core/FileWriter.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class SaveNoticeTest : public StoreTest {};

} // namespace

// While saves into a read-only support folder fail, the store shows one notice saying why and
// the files keep their old bytes. Once the folder takes writes again, the writer's own later try
// puts what was done meanwhile on disk and the notice goes.
TEST_F(SaveNoticeTest, ANoticeShowsWhileSavesFailAndGoesWhenOneLands) {
    // Root writes into any folder: for root only a read-only file system refuses.
    const bool root = ::geteuid() == 0;
    std::unique_ptr<SmallTmpfs> disk;
    if (root) {
        disk = std::make_unique<SmallTmpfs>(support(), 1 << 20);
        if (!disk->mounted()) GTEST_SKIP() << disk->whyNot();
    }
    const auto setReadOnly = [&](bool on) {
        if (root) return disk->setReadOnly(on);
        return ::chmod(QFile::encodeName(support()).constData(), on ? 0555 : 0755) == 0;
    };

    LibraryDocument d;
    d.entries = {movie(QStringLiteral("movie:ember")), movie(QStringLiteral("movie:wisp"))};
    putJson(Persistence::libraryFile, d);
    putJson(Persistence::watchFile, WatchState());
    const QByteArray before = readFile(file(Persistence::watchFile));
    Persistence::writer().setRetryDelays(50ms, 200ms);
    const auto restore = qScopeGuard([] { Persistence::writer().setRetryDelays(5s, 5min); });

    const std::unique_ptr<LibraryStore> store = started();
    EXPECT_EQ(store->saveFailureNotice(), QString());
    QSignalSpy changed(store.get(), &LibraryStore::saveFailureNoticeChanged);

    ASSERT_TRUE(setReadOnly(true));
    store->toggleWatched(QStringLiteral("movie:ember"));
    ASSERT_TRUE(spinUntil([&] { return !store->saveFailureNotice().isEmpty(); }));
    const QString reason = QString::fromLocal8Bit(std::strerror(root ? EROFS : EACCES));
    EXPECT_EQ(store->saveFailureNotice(),
              QStringLiteral("Vantile can't save changes to its library folder: ") + reason +
                  QLatin1Char('.'));
    // More saves, and the writer's own tries, fail the same way: still the one notice.
    store->toggleWatched(QStringLiteral("movie:wisp"));
    store->flushSaves();
    spinFor(300);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store->saveFailureNotice().isEmpty());
    EXPECT_EQ(readFile(file(Persistence::watchFile)), before);

    ASSERT_TRUE(setReadOnly(false));
    ASSERT_TRUE(spinUntil([&] { return store->saveFailureNotice().isEmpty(); }));
    EXPECT_EQ(changed.count(), 2);
    const auto saved = this->saved<WatchState>(Persistence::watchFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->watchedMovies,
              (QSet<QString>{QStringLiteral("movie:ember"), QStringLiteral("movie:wisp")}));
}

// Each file counts on its own: the notice stays while any file's last write failed, gives the
// reason of one that still fails, and goes only once each has been written again. Writes outside
// the store's support folder are not its concern.
TEST_F(SaveNoticeTest, TheNoticeStaysUntilEveryFailedFileIsWritten) {
    std::atomic<bool> watchFails{true}, tagsFail{true};
    FileWriter writer([&](const QString& path, const QByteArray& bytes, QString* error) {
        if (path.endsWith(Persistence::watchFile) && watchFails) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        if (path.endsWith(Persistence::tagsFile) && tagsFail) {
            *error = QStringLiteral("Input/output error");
            return false;
        }
        return FileWriter::writeAtomically(path, bytes, error);
    });
    writer.setRetryDelays(1h, 1h);
    Persistence::useWriterForTesting(&writer);
    const auto restore = qScopeGuard([] { Persistence::useWriterForTesting(nullptr); });
    putJson(Persistence::libraryFile, LibraryDocument());
    const std::unique_ptr<LibraryStore> store = started();
    const QString prefix = QStringLiteral("Vantile can't save changes to its library folder: ");

    // The views' saves count as the store's.
    (void)Persistence::save(WatchState());
    store->flushSaves();
    ASSERT_TRUE(spinUntil([&] { return !store->saveFailureNotice().isEmpty(); }));
    EXPECT_EQ(store->saveFailureNotice(), prefix + QStringLiteral("No space left on device."));
    (void)Persistence::save(TagStore());
    store->flushSaves();
    ASSERT_TRUE(
        spinUntil([&] { return store->saveFailureNotice().contains(QStringLiteral("Input/output")); }));

    tagsFail = false;
    (void)Persistence::save(TagStore());
    store->flushSaves();
    ASSERT_TRUE(
        spinUntil([&] { return !store->saveFailureNotice().contains(QStringLiteral("Input/output")); }));
    EXPECT_EQ(store->saveFailureNotice(), prefix + QStringLiteral("No space left on device."));

    watchFails = false;
    (void)Persistence::save(WatchState());
    store->flushSaves();
    ASSERT_TRUE(spinUntil([&] { return store->saveFailureNotice().isEmpty(); }));

    // A failure outside the support folder is not the store's.
    watchFails = true;
    EXPECT_FALSE(writer
                     .save(home.path() + QStringLiteral("/elsewhere/watch.json"),
                           [] { return std::optional<QByteArray>("x"); })
                     .result());
    spinFor(100);
    EXPECT_TRUE(store->saveFailureNotice().isEmpty());
}
