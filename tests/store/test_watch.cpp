/*
 * Tests how the library store changes, saves and reports watch state: watched films and episodes,
 * the watch later list and the playback marks. The fixture writes a small library, starts a store
 * on it, and gives tests a way to compare the state in memory with the state read back from disk.
 * Reading back flushes pending saves first, except in the quit test, where the store must have
 * saved by itself. A writer that sleeps before writing keeps saves outstanding, and a captured
 * message log shows what a failed save reports. The last test runs the progress edit on a plain
 * state without a store.
 */
#include "StoreTestSupport.h"
#include "store/WatchEdits.h"

#include "platform/core/FileWriter.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// The library files' writer for the life of the object, each write held back `delay` first.
class SlowWriter {
public:
    // The writer member is built before the body runs, so its address is handed to Persistence
    // when it is ready for use.
    explicit SlowWriter(std::chrono::milliseconds delay)
        : m_writer([delay](const QString& path, const QByteArray& bytes, QString* error) {
              std::this_thread::sleep_for(delay);
              return FileWriter::writeAtomically(path, bytes, error);
          }) {
        Persistence::useWriterForTesting(&m_writer);
    }
    // Pending writes are flushed while this writer is still installed, then Persistence is taken
    // off it before the member is destroyed. In the tests the object is a local, so this happens
    // before the fixture's store goes.
    ~SlowWriter() {
        m_writer.flush();
        Persistence::useWriterForTesting(nullptr);
    }

private:
    FileWriter m_writer;
};

class WatchTest : public StoreTest {
protected:
    // Air dates on either side of the line: the episode with this one counts as aired, the one
    // dated 2030 does not.
    const QDateTime past = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    const QDateTime future = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);

    std::unique_ptr<LibraryStore> store;

    void SetUp() override {
        // The base set-up comes first, and the library file must be in place before started() so
        // that the store begins with these titles.
        StoreTest::SetUp();
        LibraryDocument d;
        // The wisp show has a special (0x1), an undated 1x1 and 2x1, an aired 1x2 and an unaired
        // 1x3, so three of its five episodes count towards the whole show. The specials show has
        // one special and one unaired episode, so nothing in it counts.
        d.entries = {movie(QStringLiteral("movie:ember")),
                     show(QStringLiteral("show:wisp"), {episode(0, 1), episode(1, 1), episode(1, 2, past),
                                                        episode(1, 3, future), episode(2, 1)}),
                     show(QStringLiteral("show:specials"), {episode(0, 1), episode(1, 1, future)})};
        putJson(Persistence::libraryFile, d);
        store = started();
    }

    const MediaEntry& title(const char* id) const {
        for (const MediaEntry& e : store->entries())
            if (e.id == QLatin1String(id)) return e;
        // Throwing ends the test at once on a mistyped id, where a fallback entry would let it go
        // on with the wrong title.
        throw std::runtime_error("no such title");
    }

    static QString key(const char* id, int season, int number) {
        return WatchState::episodeKey(QString::fromLatin1(id), season, number);
    }

    // Flushes before reading, so a save still waiting cannot make the file look old. A missing
    // saved value reads as an empty state, so a test that cares whether the file exists has to
    // check that itself.
    WatchState onDisk() {
        store->flushSaves();
        return saved<WatchState>(Persistence::watchFile).value_or(WatchState());
    }

    // Puts a mark at position 0 for the title, as if playback had just begun; films pass 0 for
    // season and episode. It edits a copy and hands it back through setWatch, which by itself asks
    // for no save: a later test relies on no file appearing.
    void startMark(const char* id, qint64 season, qint64 episodeNumber, const QString& path,
                   double duration = 0) {
        WatchState w = store->watch();
        w.resume.insert(QString::fromLatin1(id),
                        PlaybackMark{season, episodeNumber, path, clock, 0, duration});
        store->setWatch(w);
    }

    // Progress is matched to a mark by path, so the other fields can stay at their defaults.
    MediaFileRef fileAt(const QString& path) {
        MediaFileRef f;
        f.path = path;
        return f;
    }
};

} // namespace

TEST_F(WatchTest, ToggleAFilmAndTheWatchLaterList) {
    const MediaEntry& ember = title("movie:ember");
    store->toggleWatched(ember);
    // Memory is checked before onDisk(), whose flush then shows that the toggle itself had asked
    // for a save.
    EXPECT_TRUE(store->watch().watchedMovies.contains(ember.id));
    EXPECT_TRUE(onDisk().watchedMovies.contains(ember.id));
    store->toggleWatched(ember);
    EXPECT_FALSE(onDisk().watchedMovies.contains(ember.id));

    store->toggleWatchlist(ember);
    // Comparing the whole set also catches a stray id, which contains() would miss.
    EXPECT_EQ(onDisk().watchlist, QSet<QString>{ember.id});
    store->toggleWatchlist(ember);
    EXPECT_TRUE(onDisk().watchlist.isEmpty());
}

TEST_F(WatchTest, WholeShowToggleTouchesOnlyAiredEpisodesOfRealSeasons) {
    const MediaEntry& wisp = title("show:wisp");
    // One episode is marked by hand first, so the show toggle starts from a partly watched show.
    store->toggleWatched(wisp, 1, 1);
    ASSERT_EQ(store->watch().watchedEpisodes, QSet<QString>{key("show:wisp", 1, 1)});

    // Not all watched: marks the rest, leaves 1x1 marked.
    store->toggleWatched(wisp);
    // 0x1 is missing because it is a special, and 1x3 because it airs in 2030.
    const QSet<QString> counting{key("show:wisp", 1, 1), key("show:wisp", 1, 2), key("show:wisp", 2, 1)};
    EXPECT_EQ(store->watch().watchedEpisodes, counting);
    EXPECT_EQ(onDisk().watchedEpisodes, counting);

    // All watched: unmarks every counting episode.
    store->toggleWatched(wisp);
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
}

TEST_F(WatchTest, ShowWithNothingCountingChangesNothingButStillSaves) {
    store->toggleWatched(title("show:specials"));
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
    store->flushSaves();
    // Looks for the file itself, since onDisk() would give an empty state for a missing file as
    // well.
    EXPECT_TRUE(QFile::exists(file(Persistence::watchFile)));
}

TEST_F(WatchTest, EpisodeToggleTwiceRestoresTheSetEvenForEpisodesNotInTheGuide) {
    const MediaEntry& wisp = title("show:wisp");
    // The guide ends at 2x1. A single episode toggle flips the key it is given without needing the
    // entry to list that episode.
    store->toggleWatched(wisp, 9, 9);
    EXPECT_EQ(store->watch().watchedEpisodes, QSet<QString>{key("show:wisp", 9, 9)});
    store->toggleWatched(wisp, 9, 9);
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
}

TEST_F(WatchTest, SeasonToggleMarksUnairedEpisodesToo) {
    const MediaEntry& wisp = title("show:wisp");
    store->toggleSeason(wisp, 1);
    // 1x3 is included here although it has not aired, unlike in the whole show toggle. The second
    // call finds the season fully marked and clears it again.
    const QSet<QString> season{key("show:wisp", 1, 1), key("show:wisp", 1, 2), key("show:wisp", 1, 3)};
    EXPECT_EQ(store->watch().watchedEpisodes, season);
    store->toggleSeason(wisp, 1);
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
    // Season 0 can be toggled when asked for directly, though the whole show toggle skips it.
    store->toggleSeason(wisp, 0);
    EXPECT_EQ(store->watch().watchedEpisodes, QSet<QString>{key("show:wisp", 0, 1)});
    // An empty season counts as all watched and changes nothing.
    store->toggleSeason(wisp, 7);
    EXPECT_EQ(onDisk().watchedEpisodes, QSet<QString>{key("show:wisp", 0, 1)});
}

TEST_F(WatchTest, ProgressMarksWatchedFromNinetyTwoPercent) {
    const QString path = QStringLiteral("/films/movie:ember.mkv");
    startMark("movie:ember", 0, 0, path);
    // 91.9 / 100 is 0.919, just under the fraction of 0.92; the next report gives exactly 0.92,
    // which already counts.
    store->recordProgress(QStringLiteral("movie:ember"), fileAt(path), 91.9, 100);
    EXPECT_FALSE(store->watch().watchedMovies.contains(QStringLiteral("movie:ember")));
    store->recordProgress(QStringLiteral("movie:ember"), fileAt(path), 92, 100);
    EXPECT_TRUE(store->watch().watchedMovies.contains(QStringLiteral("movie:ember")));
    // It only ever adds.
    store->recordProgress(QStringLiteral("movie:ember"), fileAt(path), 10, 100);
    EXPECT_TRUE(store->watch().watchedMovies.contains(QStringLiteral("movie:ember")));
    // Going back moves the mark to 10 even though the film stays watched.
    EXPECT_EQ(store->watch().resume.value(QStringLiteral("movie:ember")).position, 10);
}

TEST_F(WatchTest, ProgressKeepsTheLastKnownDurationAndUsesTheMarksEpisode) {
    const QString path = QStringLiteral("/shows/wisp-1x2.mkv");
    startMark("show:wisp", 1, 2, path);
    store->recordProgress(QStringLiteral("show:wisp"), fileAt(path), 100, 3000);
    // A duration of 0 means unknown and must not replace the 3000 from the report before. With it
    // kept, 2790 / 3000 is 0.93 and the episode becomes watched. The call names no episode, so 1x2
    // can come only from the mark.
    store->recordProgress(QStringLiteral("show:wisp"), fileAt(path), 2790, 0);
    const PlaybackMark mark = store->watch().resume.value(QStringLiteral("show:wisp"));
    EXPECT_EQ(mark.duration, 3000);
    EXPECT_EQ(mark.position, 2790);
    EXPECT_EQ(store->watch().watchedEpisodes, QSet<QString>{key("show:wisp", 1, 2)});
}

TEST_F(WatchTest, ProgressForAnotherFileOrWithoutAMarkChangesNothing) {
    QSignalSpy changes(store.get(), &LibraryStore::watchChanged);
    store->recordProgress(QStringLiteral("movie:ember"), fileAt(QStringLiteral("/x.mkv")), 99, 100);
    startMark("movie:ember", 0, 0, QStringLiteral("/films/movie:ember.mkv"));
    // Setting the mark may signal a change of its own, so the count starts afresh before the
    // report for the other file.
    changes.clear();
    store->recordProgress(QStringLiteral("movie:ember"), fileAt(QStringLiteral("/other.mkv")), 99, 100);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store->watch().resume.value(QStringLiteral("movie:ember")).position, 0);
    store->flushSaves();
    // Neither the reports nor setting the mark asked for a save, so even a flush writes no file.
    EXPECT_FALSE(QFile::exists(file(Persistence::watchFile)));
}

TEST_F(WatchTest, MarkOfATitleThatLeftTheLibraryMovesButMarksNothing) {
    startMark("movie:gone", 0, 0, QStringLiteral("/gone.mkv"));
    // 99 of 100 is past the fraction, but marking needs the library entry, and there is none for
    // this id. Moving the position needs just the mark.
    store->recordProgress(QStringLiteral("movie:gone"), fileAt(QStringLiteral("/gone.mkv")), 99, 100);
    EXPECT_EQ(store->watch().resume.value(QStringLiteral("movie:gone")).position, 99);
    EXPECT_TRUE(store->watch().watchedMovies.isEmpty());
}

TEST_F(WatchTest, ProgressSavesAtMostOnceEveryFiveSeconds) {
    const QString path = QStringLiteral("/films/movie:ember.mkv");
    startMark("movie:ember", 0, 0, path);
    // With a length of 6000 the watched fraction lies at 5520, so these small positions test
    // saving without marking the film.
    auto report = [&](double position) {
        store->recordProgress(QStringLiteral("movie:ember"), fileAt(path), position, 6000);
    };

    report(1); // the first report after start-up saves
    EXPECT_EQ(onDisk().resume.value(QStringLiteral("movie:ember")).position, 1);
    const double firstSave = LibraryStoreTesting::lastProgressSave(*store);
    EXPECT_EQ(firstSave, referenceSeconds(clock));

    // The test's clock is moved by hand, so no real time passes. The report at 3 s queues no save,
    // which is why the flush inside onDisk() still finds position 1.
    clock = clock.addSecs(3);
    report(4); // 3 s after the save: memory only
    EXPECT_EQ(store->watch().resume.value(QStringLiteral("movie:ember")).position, 4);
    EXPECT_EQ(onDisk().resume.value(QStringLiteral("movie:ember")).position, 1);

    // 3 + 2 makes exactly 5 s since the save, so the limit itself is enough for a new one.
    clock = clock.addSecs(2);
    report(6); // 5 s after the save
    EXPECT_EQ(onDisk().resume.value(QStringLiteral("movie:ember")).position, 6);

    clock = clock.addSecs(1);
    report(7);
    EXPECT_EQ(onDisk().resume.value(QStringLiteral("movie:ember")).position, 6);
    store->flushProgress(); // the close saves at once
    EXPECT_EQ(onDisk().resume.value(QStringLiteral("movie:ember")).position, 7);
    // The forced save also restarts the five second count.
    EXPECT_EQ(LibraryStoreTesting::lastProgressSave(*store), referenceSeconds(clock));
}

TEST_F(WatchTest, QuittingRightAfterAToggleKeepsIt) {
    // The delay keeps the write unfinished when quit() is called, so a quit that did not wait
    // would leave no file to read.
    const SlowWriter slow(std::chrono::milliseconds(300));
    // The work is queued to run inside exec(), because quit() has no effect before the event loop
    // is running.
    QTimer::singleShot(0, [&] {
        store->toggleWatched(title("movie:ember"));
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // Read before the store goes: the quit itself must have waited for the writer.
    const auto written = saved<WatchState>(Persistence::watchFile);
    // The file was read directly, because onDisk() would flush first and hide a quit that had not
    // waited.
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->watchedMovies.contains(QStringLiteral("movie:ember")));
}

TEST_F(WatchTest, SavesCoalesceToTheLatest) {
    const SlowWriter slow(std::chrono::milliseconds(50));
    const MediaEntry& wisp = title("show:wisp");
    // Twenty different episodes, none in the guide, are toggled faster than the 50 ms writer can
    // follow. A stale state written last would hold fewer than 20 keys.
    for (int i = 1; i <= 20; ++i)
        store->toggleWatched(wisp, 5, i);
    EXPECT_EQ(onDisk().watchedEpisodes.size(), 20);
}

namespace {

// Guards the list below, since Qt calls a message handler on whichever thread logs.
QMutex logLock;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

// Stores the message as category, space, text, and passes it on to the handler that was there
// before. The inner block releases the lock before that call, so the other handler does not run
// under it.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&logLock);
        logged.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') +
                      message);
    }
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

TEST_F(WatchTest, AFailedSaveIsLoggedAndTheStateStays) {
    QDir().mkpath(file(Persistence::watchFile)); // a folder where the file should go
    // The list is global to the file, so it is emptied before messages are collected.
    logged.clear();
    previousHandler = qInstallMessageHandler(keepMessage);
    store->toggleWatched(title("movie:ember"));
    // The flush must come before the old handler is put back, or the failure could be logged after
    // the capture has ended.
    store->flushSaves();
    qInstallMessageHandler(previousHandler);

    EXPECT_TRUE(store->watch().watchedMovies.contains(QStringLiteral("movie:ember")));
    QMutexLocker lock(&logLock);
    // Exactly one entry: a failed save is reported once and nothing else is logged meanwhile.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.at(0).startsWith(QStringLiteral("com.morvane.vantile.files Could not write ")))
        << logged.at(0).toStdString();
    EXPECT_TRUE(logged.at(0).contains(file(Persistence::watchFile))) << logged.at(0).toStdString();
}

// The progress edit on a watch state alone: it moves only the mark of the file being played, and
// looks the title up only when the mark reaches the watched fraction.
TEST(WatchEditsTest, ProgressMovesOnlyThatFilesMarkAndLooksTheTitleUpOnlyWhenWatched) {
    const MediaEntry film = movie("m");
    PlaybackMark mark;
    mark.filePath = film.files[0].path;
    // The calls below pass a duration of 0, so the fraction is worked out from this 100.
    mark.duration = 100;
    WatchState base;
    base.resume.insert("m", mark);
    MediaFileRef other = film.files[0];
    other.path = "/films/other.mkv";
    const struct {
        const char* what;
        QString entryID;
        MediaFileRef file;
        double position;
        // What is expected of the call: its return value, whether it asked for the title, and
        // whether the film ended up watched.
        bool recorded, lookedUp, watched;
    } cases[] = {
        {"another file", "m", other, 99, false, false, false},
        {"a title without a mark", "x", film.files[0], 99, false, false, false},
        {"below the fraction", "m", film.files[0], 91, true, false, false},
        {"at the fraction", "m", film.files[0], 92, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so one case's edit cannot reach the next.
        WatchState watch = base;
        int lookUps = 0;
        const bool recorded = WatchEdits::recordProgress(watch, c.entryID, c.file, c.position, 0,
                                                         LibraryStore::watchedFraction, [&](const QString&) {
                                                             // Counts the calls and returns the film for whatever
                                                             // id is asked, so an unneeded look-up shows in the
                                                             // count.
                                                             ++lookUps;
                                                             return std::optional<MediaEntry>(film);
                                                         });
        EXPECT_EQ(recorded, c.recorded);
        EXPECT_EQ(lookUps > 0, c.lookedUp);
        EXPECT_EQ(watch.watchedMovies.contains("m"), c.watched);
        // An unrecorded report must leave the position the mark started with.
        EXPECT_EQ(watch.resume.value("m").position, c.recorded ? c.position : mark.position);
        EXPECT_EQ(watch.resume.value("m").duration, 100);
    }
}
