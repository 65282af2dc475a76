// A library scan of a generated tree of 100,000 sparse video files in 2,000 folders (160 shows
// of 10 seasons of 50 episodes, and 400 folders of 50 films), beside a bare std::filesystem walk
// of the same tree that reads each entry's type and size.

#include "BenchSupport.h"
#include "library/LibraryScanner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kFileSize = 1'500'000'000; // sparse: no blocks are written
// This is 20,971,520 bytes, far under kFileSize, so no generated file falls below the minimum
// given to the scan.
constexpr qint64 kMinimumBytes = 20 * 1024 * 1024;

// Borrowed from main, which sets it before any benchmark runs and keeps the directory alive until
// runBenchmarks returns.
QTemporaryDir* tree = nullptr;
qint64 treeFiles = 0;

// mkdir makes one level only, so buildTree has to create parents before children. A failure is not
// reported here; it shows as a lower treeFiles, since the files inside cannot be opened.
void makeFolder(const QByteArray& path) {
    ::mkdir(path.constData(), 0755);
}

// An existing path would be reopened and counted again, so treeFiles is right only while buildTree
// gives unique names.
void makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::ftruncate(fd, kFileSize) == 0) ++treeFiles;
    ::close(fd);
}

void buildTree(const QString& root) {
    const char* const words[] = {"Tin",     "Harbor", "Salt",  "Ferry", "Quiet", "Orchard",
                                 "Lantern", "Street", "Glass", "Kites", "Paper", "Comets",
                                 "North",   "Signal", "Amber", "Vale"};
    const QByteArray base = QFile::encodeName(root);
    makeFolder(base + "/Shows");
    makeFolder(base + "/Movies");
    for (int s = 0; s < 160; ++s) {
        // Show 37 takes words[5] and words[2], giving "Orchard Salt 37". The trailing number keeps
        // names unique whatever the words.
        const QByteArray show =
            QByteArray(words[s % 16]) + ' ' + words[(s / 16) % 16] + ' ' + QByteArray::number(s);
        // replace() edits in place, so it works on a copy and the folder name keeps its spaces.
        const QByteArray dotted = QByteArray(show).replace(' ', '.');
        const QByteArray showDir = base + "/Shows/" + show;
        makeFolder(showDir);
        for (int season = 1; season <= 10; ++season) {
            const QByteArray seasonDir = showDir + "/Season " + QByteArray::number(season);
            makeFolder(seasonDir);
            for (int e = 1; e <= 50; ++e) {
                char name[160];
                std::snprintf(name, sizeof name, "/%s.S%02dE%02d.1080p.WEB-DL.x264-GRP.mkv",
                              dotted.constData(), season, e);
                makeFile(seasonDir + name);
            }
        }
    }
    for (int c = 0; c < 400; ++c) {
        const QByteArray dir = base + "/Movies/Collection " + QByteArray::number(c);
        makeFolder(dir);
        for (int f = 0; f < 50; ++f) {
            char name[160];
            // Collection 3, film 20 gives "Quiet Street 3-20 (1973) [1080p].mkv". Years stay
            // within 1950 to 2019, and the c-f pair makes each name unique.
            std::snprintf(name, sizeof name, "/%s %s %d-%d (%d) [1080p].mkv", words[f % 16],
                          words[(c + f) % 16], c, f, 1950 + (c + f) % 70);
            makeFile(dir + name);
        }
    }
}

void BM_LibraryScan(benchmark::State& state) {
    const QList<QUrl> roots{QUrl::fromLocalFile(tree->path())};
    qint64 found = 0;
    for (auto _ : state) {
        qint64 reports = 0;
        QFutureWatcher<LibraryScanner::Outcome> watcher;
        QEventLoop loop;
        // Connected before setFuture so that the finished signal cannot be missed.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        // The callback holds reports by reference, so the wait below must end before this
        // iteration's locals go away.
        watcher.setFuture(LibraryScanner::scan(roots, {kMinimumBytes},
                                               [&](const LibraryScanner::Progress&) { ++reports; }));
        // quit() does nothing to a loop that is not running, so entering it after the signal was
        // delivered would block forever.
        if (!watcher.isFinished()) loop.exec();
        const auto outcome = watcher.result();
        found = outcome.found;
        benchmark::DoNotOptimize(outcome.groups.size());
        benchmark::DoNotOptimize(reports);
    }
    state.counters["files"] = double(found);
    // The count is for one iteration, and this flag scales it by the iterations: 100,000 files at
    // half a second each give 200,000 files/s.
    state.counters["files/s"] =
        benchmark::Counter(double(found), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FilesystemWalk(benchmark::State& state) {
    const std::filesystem::path root(tree->path().toStdString());
    qint64 files = 0;
    for (auto _ : state) {
        // Reset each time so the counters below describe one walk, not the sum of all.
        files = 0;
        qint64 bytes = 0;
        std::error_code ec;
        // The error_code forms do not throw: a failed open or step yields the end iterator, so the
        // walk stops early with a smaller count.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) {
                bytes += qint64(it->file_size(ec));
                ++files;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = double(files);
    state.counters["files/s"] =
        benchmark::Counter(double(files), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tree = &dir;
    buildTree(dir.path());
    std::printf("tree: %lld sparse files in 2,000 folders under %s\n", treeFiles, qPrintable(dir.path()));
    // Wall time is measured because work on other threads would not show in this thread's CPU
    // time.
    benchmark::RegisterBenchmark("scan/library-scanner", BM_LibraryScan)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("scan/filesystem-walk", BM_FilesystemWalk)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // UseRealTime appends "/real_time" to the registered names, so the pair must be spelled with
    // it.
    return runBenchmarks(argc, argv,
                         {{"scan/library-scanner/real_time", "scan/filesystem-walk/real_time", 3.0}});
}
