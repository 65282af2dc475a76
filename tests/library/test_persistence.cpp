/*
 * Runs the Persistence functions against real files under the fixture's home: JSON stores that are
 * saved and loaded by type, and a list of folders kept in UserDefaults. A save only queues its
 * write, so a test waits on the returned future or calls flush() before it looks at the disk,
 * while a load answers directly. Most tests put something awkward in a store's place, such as
 * broken JSON, a FIFO or a file without read permission, then check both what the load returns and
 * what is left in the folder.
 */
#include "FileFaults.h"
#include "HeldSink.h"
#include "Records.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "library/Persistence.h"
#include "models/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PersistenceTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the home is in place for the
    // whole life of the defaults.
    ScopedXdgHome home;
    ScopedDefaults defaults;

    // Only names the folder and does not create it; the first test relies on it being absent until
    // something is loaded.
    QString support() const { return home.dataHome() + QStringLiteral("/VantilePlex"); }
    QString file(const QString& name) const { return support() + QLatin1Char('/') + name; }
    // Hidden files are listed as well, so a temporary file left behind by a save would show up.
    // Sorting by name lets tests compare the whole list.
    QStringList leftovers() const {
        return QDir(support()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Creates the folder as well as naming it, because a bookmark for a missing folder is not
    // added.
    QString folder(const QString& name) const {
        const QString path = home.path() + QStringLiteral("/folders/") + name;
        QDir().mkpath(path);
        return path;
    }
};

// The date carries 750 ms on purpose, so that a save and load can show the fraction being dropped.
MediaEntry movie(const QString& id) {
    MediaEntry e = Records::entry(id);
    e.parsedTitle = id;
    e.addedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'750, Qt::UTC);
    return e;
}

// Keeps the order of the paths, so comparing with resolveBookmarks() checks the order of the
// folders too.
QList<QUrl> urls(const QStringList& paths) {
    QList<QUrl> out;
    for (const QString& p : paths)
        out.append(QUrl::fromLocalFile(p));
    return out;
}

} // namespace

TEST_F(PersistenceTest, FirstStartCreatesTheFolderAndReadsNothing) {
    EXPECT_FALSE(QDir(support()).exists());
    // This first load is what creates the folder, so the check for its absence has to come before
    // it.
    EXPECT_FALSE(Persistence::load<LibraryDocument>(Persistence::libraryFile));
    EXPECT_TRUE(QDir(support()).exists());
    EXPECT_FALSE(Persistence::load<WatchState>(Persistence::watchFile));
    EXPECT_FALSE(Persistence::load<TagStore>(Persistence::tagsFile));
    EXPECT_FALSE(Persistence::load<OverrideMap>(Persistence::overridesFile));
    EXPECT_FALSE(Persistence::load<AttachmentMap>(Persistence::attachmentsFile));
    EXPECT_FALSE(Persistence::load<ArtworkMap>(Persistence::artworkFile));
    // Loading a store that has no file must not leave an empty one behind.
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(PersistenceTest, EverySaveWritesItsFileAndLoadsBack) {
    LibraryDocument doc;
    doc.entries = {movie(QStringLiteral("movie:a"))};
    doc.scannedFolders = {QStringLiteral("/films")};
    Persistence::save(doc);
    WatchState w;
    w.watchedMovies = {QStringLiteral("movie:a")};
    Persistence::save(w);
    Persistence::save(AttachmentMap{{QStringLiteral("show:x|1|2"), {QStringLiteral("/a.mkv")}}});
    Persistence::save(OverrideMap{{QStringLiteral("movie:a|A"), FileOverride{{}, 1, 2}}});
    Persistence::saveArtwork(ArtworkMap{{QStringLiteral("movie:a"), QStringLiteral("https://img/a.jpg")}});
    TagStore tags;
    tags.pinned = {QStringLiteral("Noir")};
    Persistence::save(tags);
    // Waits for the queued writes; without it the listing below could miss files that are still to
    // be written.
    Persistence::flush();

    // The exact list also shows that no temporary file outlives its save.
    EXPECT_EQ(leftovers(), (QStringList{"artwork.json", "attachments.json", "library.json", "overrides.json",
                                        "tags.json", "watch.json"}));
    auto back = Persistence::load<LibraryDocument>(Persistence::libraryFile);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entries.size(), 1);
    // Dates keep whole seconds only.
    EXPECT_EQ(back->entries[0].addedAt.toMSecsSinceEpoch(), 1'700'000'000'000);
    EXPECT_EQ(Persistence::load<WatchState>(Persistence::watchFile)->watchedMovies, w.watchedMovies);
    EXPECT_EQ(Persistence::load<OverrideMap>(Persistence::overridesFile)
                  ->value(QStringLiteral("movie:a|A"))
                  .episode,
              2);
    EXPECT_EQ(Persistence::load<ArtworkMap>(Persistence::artworkFile)->size(), 1);
    EXPECT_EQ(Persistence::load<AttachmentMap>(Persistence::attachmentsFile)->size(), 1);
    EXPECT_EQ(Persistence::load<TagStore>(Persistence::tagsFile)->pinned, tags.pinned);
    // The JSON is written in compact form, without line breaks.
    EXPECT_FALSE(readFile(file(Persistence::libraryFile)).contains('\n'));
}

TEST_F(PersistenceTest, UnreadableFileIsMovedAsideNotLost) {
    // Three kinds of bad content: JSON cut off in the middle, well-formed JSON of the wrong shape
    // (an array), and bytes that are not UTF-8.
    for (const QByteArray& bad :
         {QByteArray("{\"watchedEpisodes\":[1"), QByteArray("[]"), QByteArray("\xff\xfe")}) {
        // Starts each round with an empty place, so the single file found below is the one this
        // round moved aside.
        QDir(support()).removeRecursively();
        ASSERT_TRUE(writeFile(file(Persistence::watchFile), bad));
        EXPECT_FALSE(Persistence::load<WatchState>(Persistence::watchFile));
        const QStringList files = leftovers();
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        // Only the prefix is compared, because the rest of the name differs from one move to the
        // next.
        EXPECT_TRUE(files[0].startsWith(QStringLiteral("watch.json.unreadable-")));
        EXPECT_EQ(readFile(file(files[0])), bad);

        // The next save writes a fresh file beside the kept one.
        Persistence::save(WatchState{});
        Persistence::flush();
        EXPECT_TRUE(Persistence::load<WatchState>(Persistence::watchFile));
        EXPECT_EQ(readFile(file(files[0])), bad);
    }
    // Two bad reads in the same second keep both copies.
    ASSERT_TRUE(writeFile(file(Persistence::tagsFile), "1"));
    Persistence::load<TagStore>(Persistence::tagsFile);
    ASSERT_TRUE(writeFile(file(Persistence::tagsFile), "2"));
    Persistence::load<TagStore>(Persistence::tagsFile);
    // A bare number is not a tag store, so both loads move their file aside. If the second move
    // reused the first name, "1" would be overwritten and one match would be left.
    EXPECT_EQ(QDir(support()).entryList({QStringLiteral("tags.json.unreadable-*")}, QDir::Files).size(), 2);
}

// A FIFO, a device or a folder where a file belongs reads as no file, without waiting for a
// writer, and is left where it is.
TEST_F(PersistenceTest, SomethingOtherThanAFileInItsPlaceReadsAsNothing) {
    // No load has run yet to create the folder, and mkfifo does not create parents.
    QDir().mkpath(support());
    const QString fifo = file(Persistence::libraryFile);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so the load runs on its own
    // thread and a blocked one cannot hang the test.
    auto loading = std::async(std::launch::async,
                              [] { return Persistence::load<LibraryDocument>(Persistence::libraryFile); });
    const bool answered = loading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // A future from std::async waits for its task in get() and in its destructor, so a stuck load
    // must be freed before either is reached.
    if (!answered) {
        // Let a blocked reader go: a writer that opens and closes at once.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails at once if nobody is reading, hence the check. Closing
        // gives a blocked reader its end of file.
        if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(answered) << "load waited on a FIFO";
    EXPECT_FALSE(loading.get());
    EXPECT_TRUE(QFileInfo(fifo).exists());
    // Existence alone would also hold if a regular file had replaced the FIFO.
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    // The load follows this link and meets a character device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), file(Persistence::watchFile)));
    EXPECT_FALSE(Persistence::load<WatchState>(Persistence::watchFile));
    ASSERT_TRUE(QDir().mkpath(file(Persistence::tagsFile)));
    EXPECT_FALSE(Persistence::load<TagStore>(Persistence::tagsFile));
    EXPECT_TRUE(QFileInfo(file(Persistence::tagsFile)).isDir());
    // QDir::System is needed to list a FIFO, which leftovers() would pass over.
    EXPECT_TRUE(QDir(support())
                    .entryList({QStringLiteral("*.unreadable-*")}, QDir::AllEntries | QDir::System)
                    .isEmpty());

    // A link to a regular file reads through.
    ASSERT_TRUE(Persistence::save(OverrideMap{{QStringLiteral("a|b"), FileOverride{}}}).result());
    // The save's result was awaited above, so the file is on disk before it is renamed and linked
    // back under its old name.
    ASSERT_TRUE(QFile::rename(file(Persistence::overridesFile), file(QStringLiteral("real.json"))));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("real.json")), file(Persistence::overridesFile)));
    EXPECT_EQ(Persistence::load<OverrideMap>(Persistence::overridesFile)->size(), 1);
}

TEST_F(PersistenceTest, ValueJsonCannotHoldLeavesThePreviousFile) {
    LibraryDocument doc;
    doc.entries = {movie(QStringLiteral("movie:a"))};
    EXPECT_TRUE(Persistence::save(doc).result());
    const QByteArray before = readFile(file(Persistence::libraryFile));
    // JSON has no way to write NaN, so encoding fails before the file is touched.
    doc.entries[0].rating = std::nan("");
    EXPECT_FALSE(Persistence::save(doc).result());
    EXPECT_EQ(readFile(file(Persistence::libraryFile)), before);
    EXPECT_EQ(leftovers(), QStringList{"library.json"});
}

// The writer is held: saves return at once, the event loop keeps turning, and of the saves made
// meanwhile only the latest is written, in the exact record form, from the value as it was saved.
TEST_F(PersistenceTest, SavesNeverWaitAndTheLatestLands) {
    HeldSink held;
    FileWriter writer(held.sink());
    Persistence::useWriterForTesting(&writer);
    // Locals go in reverse order: this guard detaches the writer first, then the writer is
    // destroyed, and the sink it writes to goes last.
    const auto restore = qScopeGuard([] { Persistence::useWriterForTesting(nullptr); });

    WatchState state;
    state.watchedMovies = {QStringLiteral("movie:a")};
    const QFuture<bool> first = Persistence::save(state);
    // The first write must have reached the sink before the next save. Otherwise the later saves
    // could replace it while it was still waiting, and only one write would be seen.
    ASSERT_TRUE(held.waitForWrites(1));
    state.watchedMovies.insert(QStringLiteral("movie:b"));
    const QFuture<bool> second = Persistence::save(state);
    state.watchedMovies.insert(QStringLiteral("movie:c"));
    const WatchState last = state;
    const QFuture<bool> third = Persistence::save(state);
    state.watchedMovies.clear(); // after the save: not what gets written

    // The sink is let go at tick 5, so fewer ticks would mean the third save finished while the
    // writer was still held.
    const int ticks = ticksUntil([&] { return third.isFinished(); },
                                 [&](int tick) {
                                     if (tick == 5) held.release();
                                 });
    EXPECT_GE(ticks, 5);
    // The second save also reports success, though its own value was never written: the third,
    // which contains newer state, stands in for it.
    EXPECT_TRUE(first.result() && second.result() && third.result());
    // Three saves make two writes: {a} was already under way, {a, b} was replaced while waiting,
    // and {a, b, c} landed.
    ASSERT_EQ(held.seen().size(), 2);
    EXPECT_EQ(held.seen()[1].first, file(Persistence::watchFile));
    EXPECT_EQ(readFile(file(Persistence::watchFile)), encodeJson(last).value());
    EXPECT_EQ(Persistence::load<WatchState>(Persistence::watchFile)->watchedMovies, last.watchedMovies);
}

TEST_F(PersistenceTest, BookmarksKeepOneEntryPerFolderInOrder) {
    const QString a = folder(QStringLiteral("a")), b = folder(QStringLiteral("b"));
    Persistence::saveBookmark(QUrl::fromLocalFile(a));
    Persistence::saveBookmark(QUrl::fromLocalFile(b));
    Persistence::saveBookmark(QUrl::fromLocalFile(a + QStringLiteral("/../a/."))); // same folder again
    // Saving a known folder again moves it to the end: a, b becomes b, a.
    EXPECT_EQ(Persistence::resolveBookmarks(), urls({b, a}));

    // Removal compares cleaned paths too, so the trailing "/./" still matches b.
    Persistence::removeBookmark(QUrl::fromLocalFile(b + QStringLiteral("/./")));
    EXPECT_EQ(Persistence::resolveBookmarks(), urls({a}));

    // A folder that cannot be bookmarked is not added.
    Persistence::saveBookmark(QUrl::fromLocalFile(home.path() + QStringLiteral("/missing")));
    Persistence::saveBookmark(QUrl(QStringLiteral("https://example.com/films")));
    EXPECT_EQ(Persistence::resolveBookmarks(), urls({a}));

    // The list survives a restart of the defaults store.
    const ScopedDefaults restarted;
    EXPECT_EQ(Persistence::resolveBookmarks(), urls({a}));
}

TEST_F(PersistenceTest, FolderThatIsGoneStaysStoredButIsNotReturned) {
    const QString a = folder(QStringLiteral("a")), gone = folder(QStringLiteral("unplugged"));
    Persistence::saveBookmark(QUrl::fromLocalFile(gone));
    Persistence::saveBookmark(QUrl::fromLocalFile(a));
    // Removed only after it was saved, since a missing folder could not have been added.
    ASSERT_TRUE(QDir(gone).removeRecursively());

    EXPECT_EQ(Persistence::resolveBookmarks(), urls({a}));
    // Two entries are stored although one is returned: resolving filters the answer and leaves the
    // list alone.
    EXPECT_EQ(UserDefaults::standard().array(Persistence::bookmarksKey).size(), 2);

    // Saving another folder keeps it too, and it comes back when the drive returns.
    const QString c = folder(QStringLiteral("c"));
    Persistence::saveBookmark(QUrl::fromLocalFile(c));
    QDir().mkpath(gone);
    // The save of c must extend the stored list, not the resolved one, or the absent folder would
    // be lost here. It returns in its old first place.
    EXPECT_EQ(Persistence::resolveBookmarks(), urls({gone, a, c}));
}

TEST_F(PersistenceTest, StoredValueOfAnotherShapeReadsAsNoFolders) {
    UserDefaults::standard().set(Persistence::bookmarksKey,
                                 QVariantList{QByteArray("/tmp"), QStringLiteral("/tmp")});
    EXPECT_TRUE(Persistence::resolveBookmarks().isEmpty());
    UserDefaults::standard().set(Persistence::bookmarksKey, QStringLiteral("/tmp"));
    EXPECT_TRUE(Persistence::resolveBookmarks().isEmpty());

    const QString a = folder(QStringLiteral("a"));
    Persistence::saveBookmark(QUrl::fromLocalFile(a));
    // The stored string is replaced by a list that holds just the new entry.
    EXPECT_EQ(UserDefaults::standard().array(Persistence::bookmarksKey).size(), 1);
    EXPECT_EQ(Persistence::resolveBookmarks(), urls({a}));
}

// A library file that is there but cannot be read (the user's own, mode 0200) is neither taken
// for no file nor moved aside: each save of it is refused and told, and it stays byte for byte,
// until it reads again at a later load or is moved aside by hand.
TEST_F(PersistenceTest, AFileThatCannotBeReadIsNeverReplaced) {
    // Two entries, so that the original can be told from the empty document saved later.
    LibraryDocument doc;
    doc.entries = {movie(QStringLiteral("movie:a")), movie(QStringLiteral("movie:b"))};
    const QByteArray original = *encodeJson(doc);
    const QString path = file(Persistence::libraryFile);
    const QString aside = file(QStringLiteral("library.json.mine"));

    // Guards told, which the listener fills and the test reads.
    std::mutex toldLock;
    QList<std::pair<QString, QString>> told; // (path, failure)
    const int listener =
        Persistence::addSaveListener([&](const QString& p, const std::optional<QString>& failure) {
            std::lock_guard lock(toldLock);
            told.append({p, failure.value_or(QString())});
        });
    // The listener holds references to told and its lock, so it is removed before they go out of
    // scope.
    const auto removeListener = qScopeGuard([listener] { Persistence::removeSaveListener(listener); });

    struct Case {
        const char* name;
        std::function<void()> letGo; // what makes saves of it land again
    };
    const std::vector<Case> cases = {
        {"it reads again",
         [&] {
             ::chmod(QFile::encodeName(path).constData(), 0600);
             // The successful load is part of the way out: it shows that the file is readable
             // again, after which saves are accepted.
             const auto back = Persistence::load<LibraryDocument>(Persistence::libraryFile);
             ASSERT_TRUE(back);
             EXPECT_EQ(back->entries.size(), 2);
         }},
        {"it is moved aside", [&] { ASSERT_TRUE(QFile::rename(path, aside)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(support()).removeRecursively();
        ASSERT_TRUE(writeFile(path, original));
        // The owner may write but not read, so the file system would allow the overwrite and the
        // refusal has to come from Persistence.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0200), 0);
        std::optional<LibraryDocument> loaded;
        {
            const NoReadOverride asUser;
            // Some users, such as root, can read a file whatever its mode, and then the situation
            // cannot be set up.
            if (canRead(path)) GTEST_SKIP() << "this user reads a file of mode 0200";
            loaded = Persistence::load<LibraryDocument>(Persistence::libraryFile);
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(leftovers(), QStringList{"library.json"});

        {
            // The lock is held only briefly: the listener takes it too, so holding it while
            // waiting for a save could block both sides.
            std::lock_guard lock(toldLock);
            told.clear();
        }
        EXPECT_FALSE(Persistence::save(LibraryDocument()).result());
        // The size stands in for the content, which cannot be read at this mode.
        EXPECT_EQ(QFileInfo(path).size(), original.size());
        {
            std::lock_guard lock(toldLock);
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told[0],
                      std::make_pair(path, QStringLiteral("library.json can't be read (Permission denied)")));
        }

        c.letGo();
        // The same save that was refused now lands, and the load after it finds no entries.
        EXPECT_TRUE(Persistence::save(LibraryDocument()).result());
        EXPECT_EQ(Persistence::load<LibraryDocument>(Persistence::libraryFile)->entries.size(), 0);
        // True in the second case only; the first never moves the file, and the folder is emptied
        // before each round.
        if (QFileInfo::exists(aside)) {
            ::chmod(QFile::encodeName(aside).constData(), 0600);
            EXPECT_EQ(readFile(aside), original);
        }
        std::lock_guard lock(toldLock);
        // The listener recorded a missing failure as an empty string, so this pair means the last
        // save succeeded.
        EXPECT_EQ(told.last(), std::make_pair(path, QString()));
    }
}

// No reader takes in more than any real file holds: a file larger than the bound (sparse here)
// is moved aside unread, byte for byte, and the store starts from the empty value.
TEST_F(PersistenceTest, AFileLargerThanAnyRealOneIsMovedAsideUnread) {
    // 2 to the power of 40 bytes, or 1 TiB; the file is sparse, so it takes up almost no disk
    // space.
    const qint64 huge = qint64(1) << 40;
    if (!makeSparseFile(file(Persistence::watchFile), huge)) GTEST_SKIP() << "no sparse file of 1 TiB here";
    EXPECT_FALSE(Persistence::load<WatchState>(Persistence::watchFile));
    const QStringList files = leftovers();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("watch.json.unreadable-")));
    // The unchanged size shows that the file was renamed and not cut short.
    EXPECT_EQ(QFileInfo(file(files[0])).size(), huge);

    // The bound itself: one byte more than it is too much.
    ASSERT_TRUE(makeSparseFile(file(Persistence::tagsFile), WholeFile::maxBytes + 1));
    EXPECT_FALSE(Persistence::load<TagStore>(Persistence::tagsFile));
    EXPECT_FALSE(QFileInfo::exists(file(Persistence::tagsFile)));
}
