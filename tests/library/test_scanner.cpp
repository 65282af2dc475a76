/*
 * Runs LibraryScanner over real files in a temporary folder and checks what is found, set aside or
 * passed over, how files are grouped and sorted, and how progress and cancellation behave. Most
 * tests create files, call the fixture's scan() and compare the outcome. That helper waits for the
 * future and then processes posted events, so queued progress reports have reached the handler
 * before a test looks at them. Tests that need the future itself, or a main thread that runs no
 * events, call LibraryScanner::scan directly. File sizes matter, since they decide together with
 * names and folders what is kept.
 */
#include "TestSupport.h"
#include "library/LibraryScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Files smaller than this are set aside, and one of exactly this size is kept. A file of zero
// bytes is the exception: it is kept unless its name rules it out.
constexpr qint64 minimum = 20 * MiB;

class ScannerTest : public ::testing::Test {
protected:
    QString path(const QString& rel) const { return dir.path() + u'/' + rel; }
    // The default size lies above the minimum, so name and folder alone decide. A failed assertion
    // here leaves only this helper: the failure is recorded, but the calling test runs on.
    void file(const QString& rel, qint64 size = 30 * MiB) {
        ASSERT_TRUE(makeSparseFile(path(rel), size)) << rel.toStdString();
    }

    // Without roots the temporary folder is scanned. The token is taken by value, yet cancelling
    // the caller's token, even from inside the progress handler, still reaches the scan, because
    // copies share their state.
    LibraryScanner::Outcome scan(const QStringList& roots = {}, LibraryScanner::ProgressHandler progress = {},
                                 CancelToken stop = {}) {
        QList<QUrl> urls;
        // Both arms of the conditional yield a list by value, and the range-based loop keeps that
        // temporary alive until it ends.
        for (const QString& r : roots.isEmpty() ? QStringList{dir.path()} : roots)
            urls.append(QUrl::fromLocalFile(r));
        auto future = awaitFuture(LibraryScanner::scan(urls, {minimum}, std::move(progress), stop));
        EXPECT_TRUE(future.isFinished());
        // The closing report was posted before the scan finished.
        QCoreApplication::processEvents();
        // A scan stopped through its token still delivers one outcome. A cancelled future delivers
        // none, so that case cannot go through this helper.
        EXPECT_EQ(future.resultCount(), 1);
        // result() needs a stored result, so the count is checked first and a scan that gave none
        // is reported as an empty outcome.
        return future.resultCount() ? future.result() : LibraryScanner::Outcome{};
    }

    static QStringList keys(const LibraryScanner::Outcome& o) {
        QStringList k;
        for (const auto& g : o.groups)
            k.append(g.key);
        return k;
    }
    // The pointer refers into the outcome passed in, so that outcome must outlive it. It is null
    // when no group has the key.
    static const LibraryScanner::ScanGroup* group(const LibraryScanner::Outcome& o, const QString& key) {
        for (const auto& g : o.groups)
            if (g.key == key) return &g;
        return nullptr;
    }
    static QStringList filenames(const LibraryScanner::ScanGroup& g) {
        QStringList n;
        for (const auto& f : g.files)
            n.append(f.filename);
        return n;
    }
    // Set-aside files come first, then the grouped ones, so a check over this list covers each
    // path the scan reported in either place.
    static QStringList allPaths(const LibraryScanner::Outcome& o) {
        QStringList p = o.skippedFiles;
        for (const auto& g : o.groups)
            for (const auto& f : g.files)
                p.append(f.path);
        return p;
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which
    // goes away with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ScannerTest, SizesNamesAndFoldersDecideWhatIsKept) {
    file("Small/Small Film.mkv", 15 * MiB);
    file("Exact/Exact Film.mkv", minimum);
    file("Empty/Empty Film.mkv", 0);
    file("Film.Sample.mkv");
    // Being empty does not rescue this file: the name is tested as well, and "Preview" as a
    // separate word sets it aside.
    file("Preview Night.mkv", 0);
    file("Sampler.mkv");
    file("CLIP.MKV");
    // Passes the size and folder tests and counts as found, but its name yields no title, so it
    // ends among the skipped files instead of in a group.
    file("1080p.mkv");
    file("notes.txt");
    file(".hidden.mkv");
    file(".cache/Hidden Folder Film.mkv");
    for (const char* ignored : {"Featurettes/F.mkv", "Trailers/T.mkv", "subs/S.mkv", "@eaDir/E.mkv",
                                "Show/Behind The Scenes/B.mkv", "Deleted Scenes/D.mkv", ".@__thumb/X.mkv"})
        file(QString::fromUtf8(ignored));
    // The link points at a file that is itself kept, so only its being a link can keep it out of
    // the results.
    ASSERT_EQ(symlink(path("Exact/Exact Film.mkv").toUtf8().constData(),
                      path("Link Film.mkv").toUtf8().constData()),
              0);

    const auto o = scan();
    EXPECT_EQ(o.found, 5); // Exact, Empty, Sampler, CLIP, 1080p
    EXPECT_EQ(keys(o), (QStringList{"movie:clip", "movie:empty film", "movie:exact film", "movie:sampler"}));
    EXPECT_EQ(group(o, "movie:exact film")->files[0].sizeBytes, minimum);
    EXPECT_EQ(group(o, "movie:empty film")->files[0].sizeBytes, 0);
    const MediaFileRef& clip = group(o, "movie:clip")->files[0];
    EXPECT_EQ(clip.path, path("CLIP.MKV"));
    EXPECT_EQ(clip.filename, "CLIP.MKV");
    // These fields are optionals, and the chain is true as soon as one holds a value. A plain film
    // must leave them all unset.
    EXPECT_FALSE(clip.season || clip.episode || clip.episodeEnd || clip.serverPath || clip.plexRatingKey);

    ASSERT_EQ(o.skippedFiles.size(), 4);
    // The walk may meet the first three in any order, so they are compared as a set. The last
    // entry is left out because its position is checked separately.
    EXPECT_EQ(
        QSet<QString>(o.skippedFiles.begin(), o.skippedFiles.end() - 1),
        (QSet<QString>{path("Small/Small Film.mkv"), path("Film.Sample.mkv"), path("Preview Night.mkv")}));
    EXPECT_EQ(o.skippedFiles.last(), path("1080p.mkv")); // titles are tested after the walk
    for (const QString& p : allPaths(o)) {
        // "idden" matches both the "Hidden Folder" file and ".hidden.mkv", whatever the case of
        // the first letter.
        EXPECT_FALSE(p.contains("Link") || p.contains("idden") || p.contains("notes")) << p.toStdString();
        EXPECT_FALSE(p.contains("/F.mkv") || p.contains("/T.mkv") || p.contains("/S.mkv") ||
                     p.contains("/B.mkv") || p.contains("/E.mkv") || p.contains("/D.mkv") ||
                     p.contains("/X.mkv"))
            << p.toStdString();
    }
}

// Eight files become five groups: three films that share a title but differ in year, and two
// shows. A film file whose title equals a show's joins that show and gets no group of its own.
TEST_F(ScannerTest, GroupsShowsMoviesAndMergesFilmsIntoShows) {
    // The differing spellings and the "Season 2" folder make sure that files are sorted by season
    // and episode. Sorting by name would put "tin harbor - s01e02.mkv" after both capitalised
    // names.
    file("Tin Harbor/tin harbor - s01e02.mkv");
    file("Tin Harbor/Tin.Harbor.S01E01.mkv");
    file("Tin Harbor/Season 2/Tin.Harbor.S02E01-E02.mkv");
    file("Quiet.Orchard.2001.mkv");
    file("Quiet Orchard (2019).mkv");
    file("Quiet Orchard.mkv");
    file("Salt Ferry/Salt Ferry.mkv");
    file("Salt Ferry/Salt.Ferry.S01E01.mkv");

    const auto o = scan();
    EXPECT_EQ(o.found, 8);
    EXPECT_TRUE(o.skippedFiles.isEmpty());
    ASSERT_EQ(o.groups.size(), 5);
    // Sorted by title; the three films of one title in any order.
    EXPECT_EQ(QSet<QString>({o.groups[0].key, o.groups[1].key, o.groups[2].key}),
              (QSet<QString>{"movie:quiet orchard:2001", "movie:quiet orchard:2019", "movie:quiet orchard"}));
    EXPECT_EQ(o.groups[3].key, "show:salt ferry");
    EXPECT_EQ(o.groups[4].key, "show:tin harbor");

    const auto* orchard = group(o, "movie:quiet orchard:2019");
    ASSERT_TRUE(orchard);
    EXPECT_EQ(orchard->kind, MediaKind::Movie);
    EXPECT_EQ(orchard->title, "Quiet Orchard");
    EXPECT_EQ(orchard->year, 2019);
    // A film without a year keeps its own group. It is not merged into the 2001 or the 2019 film
    // of the same title.
    EXPECT_FALSE(group(o, "movie:quiet orchard")->year);

    const auto& tin = o.groups[4];
    EXPECT_EQ(tin.kind, MediaKind::Show);
    EXPECT_EQ(tin.title, "Tin Harbor");
    EXPECT_FALSE(tin.year);
    EXPECT_EQ(filenames(tin),
              (QStringList{"Tin.Harbor.S01E01.mkv", "tin harbor - s01e02.mkv", "Tin.Harbor.S02E01-E02.mkv"}));
    EXPECT_EQ(tin.files[2].season, 2);
    EXPECT_EQ(tin.files[2].episode, 1);
    EXPECT_EQ(tin.files[2].episodeEnd, 2);

    const auto& salt = o.groups[3];
    // The film file has neither season nor episode and sorts ahead of the numbered episodes.
    EXPECT_EQ(filenames(salt), (QStringList{"Salt Ferry.mkv", "Salt.Ferry.S01E01.mkv"}));
    EXPECT_FALSE(salt.files[0].season || salt.files[0].episode);
    EXPECT_FALSE(group(o, "movie:salt ferry"));
}

// Reports come queued, and one the main thread has not taken yet gives way to the next, so the
// handler sees some of the reports made every 25 files, always ending with the closing one.
TEST_F(ScannerTest, ProgressEveryTwentyFiveOnTheMainThreadEndingWithTheClosingReport) {
    // Rebuilds the folder for each count, so files of an earlier call are not counted again. With
    // a count of 0 the folder has been removed and is not recreated, so that run also shows that a
    // missing root still produces a closing report.
    const auto run = [&](int count) {
        QDir(path("p")).removeRecursively();
        for (int i = 0; i < count; ++i)
            file(QStringLiteral("p/Film %1%2.mkv").arg(QChar(u'A' + i % 26)).arg(i), 0);
        QList<LibraryScanner::Progress> reports;
        bool onMain = true;
        const auto o = scan({path("p")}, [&](const LibraryScanner::Progress& p) {
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            reports.append(p);
        });
        EXPECT_TRUE(onMain);
        EXPECT_EQ(o.found, count);
        return reports;
    };
    const auto sixty = run(60);
    ASSERT_GE(sixty.size(), 1);
    // Sixty files allow reports at 25 and 50 plus the closing one at 60. Either of the first two
    // may be replaced before delivery, which leaves one to three.
    ASSERT_LE(sixty.size(), 3);
    for (qsizetype i = 0; i + 1 < sixty.size(); ++i) {
        EXPECT_TRUE(sixty[i].found == 25 || sixty[i].found == 50) << sixty[i].found;
        EXPECT_TRUE(sixty[i].current.startsWith("Film ") && sixty[i].current.endsWith(".mkv"));
        if (i > 0) {
            EXPECT_GT(sixty[i].found, sixty[i - 1].found);
        }
    }
    EXPECT_EQ(sixty.last().found, 60);
    EXPECT_TRUE(sixty.last().current.isEmpty());

    // Ten files never reach the first report at 25, so the closing report is the only one.
    const auto ten = run(10);
    ASSERT_EQ(ten.size(), 1);
    EXPECT_EQ(ten[0].found, 10);
    EXPECT_TRUE(ten[0].current.isEmpty());

    const auto none = run(0);
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].found, 0);
}

// The main thread runs no event loop until the scan is over (as when it waits on it): the scan
// still ends, and the reports made meanwhile arrive as one, the latest.
TEST_F(ScannerTest, ABusyMainThreadNeitherHoldsUpTheScanNorGetsEveryReport) {
    for (int i = 0; i < 80; ++i)
        file(QStringLiteral("Film %1%2.mkv").arg(QChar(u'A' + i % 26)).arg(i), 0);
    QList<LibraryScanner::Progress> reports;
    // Called directly because the fixture's helper would run the event loop, which this test has
    // to hold back.
    auto future = LibraryScanner::scan({QUrl::fromLocalFile(dir.path())}, {minimum},
                                       [&](const LibraryScanner::Progress& p) { reports.append(p); });
    QElapsedTimer clock;
    clock.start();
    // Sleeping processes no events, so queued reports stay undelivered. The ten-second limit turns
    // a scan that waits for this thread into a test failure instead of a hang.
    while (!future.isFinished() && clock.elapsed() < 10000)
        QThread::msleep(5);
    const bool finished = future.isFinished();
    EXPECT_TRUE(finished) << "the scan waited for the main thread";
    EXPECT_TRUE(reports.isEmpty());

    // The scan has to be over before an assertion can leave the test, because the handler refers
    // to the local list of reports.
    awaitFuture(future);
    QCoreApplication::processEvents();
    ASSERT_TRUE(finished);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].found, 80);
    EXPECT_TRUE(reports[0].current.isEmpty());
    EXPECT_EQ(future.result().found, 80);
}

// Reports arrive queued, so a stop asked for from a report lands wherever the worker has got to
// by then. Each case runs a few times and checks what every run must show; with thousands of
// files, some run stops early.
TEST_F(ScannerTest, CancellationStopsTheWalkOrTheGrouping) {
    constexpr int total = 4000;
    // Spreads the files over 40 folders of 100 each. The running number gives each file a title of
    // its own, so a complete grouping makes 4000 groups.
    for (int i = 0; i < total; ++i)
        file(QStringLiteral("F%1/Film %2%3.mkv").arg(i % 40).arg(QChar(u'A' + i % 26)).arg(i), 0);
    for (int i = 0; i < 30; ++i)
        file(QStringLiteral("Tiny %1.mkv").arg(i), MiB); // set aside
    constexpr int tries = 5;

    { // During the walk: the closing report still comes and grouping never starts.
        bool stoppedEarly = false;
        for (int t = 0; t < tries && !stoppedEarly; ++t) {
            // A cancelled token stays cancelled, so each try needs a new one.
            CancelToken stop;
            QList<LibraryScanner::Progress> reports;
            const auto o = scan(
                {},
                [&](const LibraryScanner::Progress& p) {
                    reports.append(p);
                    stop.cancel();
                },
                stop);
            ASSERT_FALSE(reports.isEmpty());
            EXPECT_EQ(reports.last().found, o.found);
            EXPECT_TRUE(reports.last().current.isEmpty());
            // When the stop lands after the walk has counted all files, this try proves nothing
            // about the walk and the next one starts.
            if (o.found < total) {
                stoppedEarly = true;
                EXPECT_TRUE(o.groups.isEmpty());
            }
        }
        EXPECT_TRUE(stoppedEarly);
    }
    { // Before the scan starts: every root stops at its first entry.
        CancelToken stop;
        stop.cancel();
        QList<LibraryScanner::Progress> reports;
        const auto o = scan(
            {dir.path(), dir.path() + "/missing"}, [&](const auto& p) { reports.append(p); }, stop);
        // Even a scan cancelled beforehand, with one root that does not exist, sends its closing
        // report.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].found, 0);
        EXPECT_EQ(o.found, 0);
        EXPECT_TRUE(o.groups.isEmpty() && o.skippedFiles.isEmpty());
    }
    { // After the walk: the grouping stops, keeping the groups made so far.
        bool stoppedEarly = false;
        for (int t = 0; t < tries && !stoppedEarly; ++t) {
            CancelToken stop;
            const auto o = scan(
                {},
                [&](const LibraryScanner::Progress& p) {
                    // An empty current name marks the closing report, so the stop cannot shorten
                    // the walk. The found and set-aside counts must therefore be complete in each
                    // try.
                    if (p.current.isEmpty()) stop.cancel();
                },
                stop);
            EXPECT_EQ(o.found, total);
            EXPECT_EQ(o.skippedFiles.size(), 30);
            stoppedEarly = o.groups.size() < total;
        }
        EXPECT_TRUE(stoppedEarly);
    }
    { // Cancelling the future itself: the scan stops and leaves no result.
        bool cancelled = false;
        for (int t = 0; t < tries && !cancelled; ++t) {
            // Declared before the scan starts so that the handler can refer to it. Reports are
            // delivered by this thread's event loop, which runs only after the assignment below.
            QFuture<LibraryScanner::Outcome> future;
            bool closing = false;
            future = LibraryScanner::scan({QUrl::fromLocalFile(dir.path())}, {minimum},
                                          [&](const LibraryScanner::Progress& p) {
                                              if (!p.current.isEmpty()) future.cancel();
                                              if (p.current.isEmpty()) closing = true;
                                          });
            awaitFuture(future);
            QCoreApplication::processEvents();
            EXPECT_TRUE(future.isFinished());
            EXPECT_TRUE(closing);
            // The scan may finish before the cancellation reaches it. Then the future is not
            // cancelled and another try follows.
            cancelled = future.isCanceled();
            if (cancelled) {
                EXPECT_EQ(future.resultCount(), 0);
            }
        }
        EXPECT_TRUE(cancelled);
    }
}

TEST_F(ScannerTest, NestedRootsCountEachFileOnce) {
    file("Shows/Tin Harbor/Tin.Harbor.S01E01.mkv");
    file("Shows/Tin Harbor/Tin.Harbor.S01E02.mkv");
    file("Shows/Tiny.S01E01.mkv", MiB);
    file("Quiet Orchard (2019).mkv");
    // Covers the parent before the child, the child with a trailing slash before the parent, and
    // one folder spelled in two ways.
    for (const QStringList& roots :
         {QStringList{dir.path(), path("Shows")}, QStringList{path("Shows/"), dir.path()},
          QStringList{dir.path(), dir.path() + "/./"}}) {
        const auto o = scan(roots);
        EXPECT_EQ(o.found, 3);
        // The path must come out in the same clean spelling whichever root led to the file, and
        // only once.
        EXPECT_EQ(o.skippedFiles, QStringList{path("Shows/Tiny.S01E01.mkv")});
        ASSERT_TRUE(group(o, "show:tin harbor"));
        EXPECT_EQ(group(o, "show:tin harbor")->files.size(), 2);
    }
}

TEST_F(ScannerTest, LinksAreNotFollowedSoLoopsEnd) {
    file("A/Quiet Orchard (2019).mkv");
    // Both links lead back to the scanned folder, one by absolute path and one through "..".
    // Following either would reach the film again under ever longer paths.
    ASSERT_EQ(symlink(dir.path().toUtf8().constData(), path("A/loop").toUtf8().constData()), 0);
    ASSERT_EQ(symlink("..", path("A/up").toUtf8().constData()), 0);
    const auto o = scan();
    EXPECT_EQ(o.found, 1);
    EXPECT_EQ(allPaths(o), QStringList{path("A/Quiet Orchard (2019).mkv")});
}

TEST_F(ScannerTest, NamesThatAreNotUtf8AreLeftOut) {
    file("Good Film.mkv");
    const QByteArray base = QFile::encodeName(dir.path());
    // Goes through the system calls because these names are not valid text and would not survive a
    // QString. ftruncate gives the file its length without writing data.
    const auto makeRaw = [](const QByteArray& p) {
        const int fd = ::open(p.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << p.constData();
        ASSERT_EQ(ftruncate(fd, 30 * MiB), 0);
        ::close(fd);
    };
    // The byte 0xff never occurs in UTF-8. The space after it also matters to the compiler: a hex
    // escape takes in all hex digits that follow, so an "F" directly behind it would become part
    // of the escape.
    makeRaw(base + "/Bad\xff Film.mkv");
    makeRaw(base + "/Tiny\xc0\xaf.mkv"); // an overlong form, and small: not even set aside
    // The file inside has a valid name, but its path contains the invalid folder name, so it is
    // left out as well.
    ASSERT_EQ(::mkdir((base + "/Bad\xfe Folder").constData(), 0755), 0);
    makeRaw(base + "/Bad\xfe Folder/Inner Film.mkv");

    const auto o = scan();
    EXPECT_EQ(o.found, 1);
    EXPECT_EQ(allPaths(o), QStringList{path("Good Film.mkv")});

    // QTemporaryDir cannot name these entries; remove them by their bytes.
    ::unlink((base + "/Bad\xff Film.mkv").constData());
    ::unlink((base + "/Tiny\xc0\xaf.mkv").constData());
    ::unlink((base + "/Bad\xfe Folder/Inner Film.mkv").constData());
    ::rmdir((base + "/Bad\xfe Folder").constData());
}

// A folder called "Trailers" is passed over when the walk meets it, but is scanned when given as a
// root. The episode file names no show: the title comes from "Tin Harbor" and the season from
// "Season 2". The missing root adds nothing.
TEST_F(ScannerTest, RootsAreNeverTestedAndChainsStartAtTheirRoot) {
    file("Trailers/Quiet Orchard (2019).mkv");
    file("Shows/Tin Harbor/Season 2/05 - Arrival.mkv");
    const auto o = scan({path("Trailers"), path("Shows"), path("missing")});
    EXPECT_EQ(keys(o), (QStringList{"movie:quiet orchard:2019", "show:tin harbor"}));
    const auto& ep = group(o, "show:tin harbor")->files[0];
    EXPECT_EQ(ep.season, 2);
    EXPECT_EQ(ep.episode, 5);
}

TEST_F(ScannerTest, SampleAndTrailerNamesTable) {
    // A name is set aside when one of the marker words stands alone in it, in any letter case.
    // Spaces, dots, hyphens and underscores bound a word, so "x_TRAILER_y" matches, while
    // "Previews" and "Xsample" do not.
    const struct {
        const char* name;
        bool setAside;
    } cases[] = {
        {"Film-sample", true},   {"trailer 2", true},   {"Show.Preview", true},
        {"release.rarbg", true}, {"PROOF", true},       {"a screener-sample b", true},
        {"Sample", true},        {"x_TRAILER_y", true}, {"\u00d1and\u00fa sample", true},
        {"Sampler", false},      {"Previews", false},   {"Trailers Of Fire", false},
        {"Xsample", false},      {"Proofed", false},    {"\u00d1and\u00fa Samples", false},
    };
    for (const auto& c : cases)
        file(QStringLiteral("names/%1.mkv").arg(QString::fromUtf8(c.name)));
    const auto o = scan({path("names")});
    const QSet<QString> skipped(o.skippedFiles.begin(), o.skippedFiles.end());
    for (const auto& c : cases)
        EXPECT_EQ(skipped.contains(path(QStringLiteral("names/%1.mkv").arg(QString::fromUtf8(c.name)))),
                  c.setAside)
            << c.name;
}

TEST(ScannerExtensions, EighteenAndLetterCaseFolded) {
    EXPECT_EQ(LibraryScanner::videoExtensions().size(), 18);
    // The extension counts only after a non-empty base name and in the last path component, which
    // is why ".mkv" and "dir.mkv/a" are refused.
    const struct {
        const char* name;
        bool video;
    } cases[] = {
        {"a.mkv", true},  {"a.MKV", true}, {"a.m\u212Av", true}, // Kelvin sign lower-cases to "k"
        {"a.M2TS", true}, {"a.3gp", true}, {"a.ts", true},       {"a.mkv.txt", false}, {".mkv", false},
        {"a.", false},    {"mkv", false},  {"a.mkvx", false},    {"a.rmvb", true},     {"dir.mkv/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryScanner::hasVideoExtension(QString::fromUtf8(c.name)), c.video) << c.name;
}

TEST_F(ScannerTest, LargeTreesGroupInTheOrderFound) {
    // Enough files for the parse to run on several threads.
    for (int s = 0; s < 12; ++s)
        for (int e = 1; e <= 120; ++e)
            file(QStringLiteral("Show %1/Season 1/Show.%1.S01E%2.mkv")
                     .arg(QChar(u'A' + s))
                     .arg(e, 3, 10, QChar(u'0')),
                 0);
    const auto o = scan();
    EXPECT_EQ(o.found, 12 * 120);
    ASSERT_EQ(o.groups.size(), 12);
    for (int s = 0; s < 12; ++s) {
        const auto& g = o.groups[s];
        // Whichever thread finishes first, the shows must come out from A to L and their episodes
        // from 1 to 120.
        EXPECT_EQ(g.key, QStringLiteral("show:show %1").arg(QChar(u'a' + s)));
        ASSERT_EQ(g.files.size(), 120);
        for (int e = 0; e < 120; ++e)
            EXPECT_EQ(g.files[e].episode, e + 1);
    }
}
