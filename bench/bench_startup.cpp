// Start-up over a 10,000-title library (8,000 films, 2,000 shows of 50 episodes) with 100,000
// watch keys, and over a tenth of both (the fixed costs), each figure beside its reference in
// the same run:
// - `vantile-app` launched as a cold process, from launch to its main window's first frame on
//   screen, beside a bare Qt Quick window process launched the same way plus init() of the same
//   files in this process. A frame is on screen when the process's first buffer swap returns,
//   told by a small library preloaded into it.
// - the application's resident memory once its start-up has settled, above a bare window
//   process's, beside the size of the two library files (library.json + watch.json).
// Needs an X display (run under xvfb-run).

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "app/AppServices.h"
#include "library/Persistence.h"
#include "store/LibraryStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The descriptor the preloaded library reports on, in the launched process.
constexpr int swapFd = 197;

// A home folder with the library files, a folder (so the window opens on the Home page) and
// the application's other folders.
struct Home {
    QString path;
    qint64 libraryBytes = -1;
    qint64 watchBytes = -1;

    double filesMiB() const { return double(libraryBytes + watchBytes) / (1024.0 * 1024.0); }

    std::vector<std::string> environment() const {
        const std::string home = path.toStdString();
        return {"XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home + "/runtime",
                // The keychain answers at once when no session bus is there.
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    }

    // This process reads the same folders.
    void enter() const {
        qputenv("XDG_DATA_HOME", (path + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (path + QStringLiteral("/cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (path + QStringLiteral("/runtime")).toUtf8());
    }
};

// Every tenth key of each table.
WatchState thinned(const WatchState& all) {
    WatchState w;
    int i = 0;
    for (const QString& key : all.watchedEpisodes)
        if (i++ % 10 == 0) w.watchedEpisodes.insert(key);
    for (const QString& key : all.watchedMovies)
        if (i++ % 10 == 0) w.watchedMovies.insert(key);
    for (auto it = all.lastOpened.begin(); it != all.lastOpened.end(); ++it)
        if (i++ % 10 == 0) w.lastOpened.insert(it.key(), it.value());
    for (auto it = all.resume.begin(); it != all.resume.end(); ++it)
        if (i++ % 10 == 0) w.resume.insert(it.key(), it.value());
    return w;
}

// `tenth`: 800 films, 200 shows and a tenth of the watch keys.
Home makeHome(const QString& path, bool tenth) {
    Home home{path};
    for (const char* sub : {"/data", "/config", "/cache", "/runtime"})
        QDir().mkpath(path + QLatin1String(sub));
    QFile::setPermissions(path + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    home.enter();
    AppServices services;
    const QString films = path + QStringLiteral("/Films");
    QDir().mkpath(films);
    Persistence::saveBookmark(QUrl::fromLocalFile(films));
    // Without artwork addresses: the start-up would fetch them from the network.
    LibraryDocument library = generatedLibrary();
    if (tenth) library.entries = library.entries.mid(0, 800) + library.entries.mid(8000, 200);
    for (MediaEntry& entry : library.entries) {
        entry.poster.reset();
        entry.backdrop.reset();
        entry.logo.reset();
    }
    Persistence::save(library);
    Persistence::save(tenth ? thinned(generatedWatchKeys()) : generatedWatchKeys());
    Persistence::flush();
    const QString support = Persistence::supportDirectory() + QLatin1Char('/');
    home.libraryBytes = QFileInfo(support + Persistence::libraryFile).size();
    home.watchBytes = QFileInfo(support + Persistence::watchFile).size();
    return home;
}

std::optional<Home> homes[2]; // 10,000 titles, 1,000 titles

// Resident memory once it has settled: no more than 1 MiB of change over a second (at most 15 s).
double settledResidentMiB(BenchProcess& process) {
    std::vector<double> samples;
    for (int i = 0; i < 150; ++i) {
        const double mib = process.residentMiB();
        if (mib < 0) return -1;
        samples.push_back(mib);
        if (samples.size() > 10) {
            const auto last = samples.end() - 11;
            const auto [low, high] = std::minmax_element(last, samples.end());
            if (*high - *low < 1.0) break;
        }
        usleep(100'000);
    }
    return samples.back();
}

// Resident memory of the processes the launched one started (its process group), in MiB.
double helpersResidentMiB(pid_t leader) {
    double total = 0;
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric || pid == leader) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // After the command's closing parenthesis: state, parent, process group.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields.at(2).toInt() != leader) continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmRSS:")) total += l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return total;
}

struct Launch {
    double firstFrameMs = -1;
    double residentMiB = -1; // with `settle`
    double helpersMiB = 0;
};

// Launches `program` over the home's folders: the time from launch to its first frame on screen.
Launch launch(const char* program, const Home& home, bool settle) {
    Launch out;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return out;
    BenchProcess process;
    BenchProcess::Options options;
    options.environment = home.environment();
    options.environment.push_back(std::string("LD_PRELOAD=") + VANTILE_BENCH_FIRST_SWAP);
    options.environment.push_back("VANTILE_BENCH_SWAP_FD=" + std::to_string(swapFd));
    options.passFd = fds[1];
    options.childFd = swapFd;
    const long long started = monotonicNs();
    const bool running = process.start({program}, options);
    close(fds[1]);
    QByteArray pending;
    const long long deadline = started + 60'000'000'000LL;
    while (running && out.firstFrameMs < 0 && monotonicNs() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            process.wait(0);
            if (!process.running()) break;
            continue;
        }
        char chunk[256];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        pending.append(chunk, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> fields = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (fields.size() == 2 && fields.at(0).toInt() == process.pid())
                out.firstFrameMs = double(fields.at(1).toLongLong() - started) / 1e6;
        }
    }
    close(fds[0]);
    if (out.firstFrameMs >= 0 && settle) {
        out.residentMiB = settledResidentMiB(process);
        out.helpersMiB = helpersResidentMiB(process.pid());
    }
    process.stop();
    return out;
}

// init() of the home's files in this process, in ms.
double initMs(const Home& home) {
    home.enter();
    AppServices services;
    QElapsedTimer timer;
    auto store = std::make_unique<LibraryStore>();
    timer.start();
    store->init();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(store->entries().size());
    QCoreApplication::processEvents();
    store.reset();
    return ms;
}

void BM_AppProcess(benchmark::State& state, int which) {
    const Home& home = *homes[which];
    for (auto _ : state) {
        const Launch l = launch(VANTILE_APP_BINARY, home, false);
        if (l.firstFrameMs < 0) {
            state.SkipWithError("the main window showed no frame");
            return;
        }
        state.SetIterationTime(l.firstFrameMs / 1000);
    }
}

void BM_BareWindowPlusInit(benchmark::State& state, int which) {
    const Home& home = *homes[which];
    double windowMs = 0, storeMs = 0;
    for (auto _ : state) {
        const Launch l = launch(VANTILE_BENCH_BARE_WINDOW, home, false);
        if (l.firstFrameMs < 0) {
            state.SkipWithError("the bare window showed no frame");
            return;
        }
        const double init = initMs(home);
        windowMs += l.firstFrameMs;
        storeMs += init;
        state.SetIterationTime((l.firstFrameMs + init) / 1000);
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
    state.counters["init_ms"] = benchmark::Counter(storeMs, benchmark::Counter::kAvgIterations);
}

std::optional<double> known(double value) {
    return value < 0 ? std::nullopt : std::optional<double>(value);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("bench_startup: cannot run without an X display (run it under xvfb-run); no figures");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // the keychain answers at once
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    homes[0] = makeHome(scratch.path() + QStringLiteral("/titles-10000"), false);
    homes[1] = makeHome(scratch.path() + QStringLiteral("/titles-1000"), true);
    for (const auto& [home, titles] : {std::pair{&*homes[0], "10,000"}, std::pair{&*homes[1], "1,000"}})
        std::printf("%s titles: library.json %.1f MiB, watch.json %.1f MiB\n", titles,
                    double(home->libraryBytes) / (1024.0 * 1024.0),
                    double(home->watchBytes) / (1024.0 * 1024.0));

    // Memory after start-up, one launch of each (which also brings their files into the page cache).
    const Launch bare = launch(VANTILE_BENCH_BARE_WINDOW, *homes[0], true);
    const Launch vantile = launch(VANTILE_APP_BINARY, *homes[0], true);
    launch(VANTILE_APP_BINARY, *homes[1], false);
    char line[240];
    std::snprintf(
        line, sizeof line,
        "resident after start-up, 10,000 titles: vantile-app %.1f MiB (processes it started: %.1f MiB), "
        "bare window %.1f MiB",
        vantile.residentMiB, vantile.helpersMiB, bare.residentMiB);
    const std::optional<double> above = vantile.residentMiB < 0 || bare.residentMiB < 0
                                            ? std::nullopt
                                            : std::optional<double>(vantile.residentMiB - bare.residentMiB);

    benchmark::RegisterBenchmark("startup-10000/vantile-app", BM_AppProcess, 0)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup-10000/bare-window+init", BM_BareWindowPlusInit, 0)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup-1000/vantile-app", BM_AppProcess, 1)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup-1000/bare-window+init", BM_BareWindowPlusInit, 1)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

    return runBenchmarks(argc, argv,
                         {{"startup-10000/vantile-app", "startup-10000/bare-window+init", 1.5, 0, 0},
                          {"startup-1000/vantile-app", "startup-1000/bare-window+init", 2.0, 0, 0}},
                         {line}, [&] {
                             return std::vector<BenchMeasure>{
                                 {"resident above a bare window, 10,000 titles", above, "MiB",
                                  "library.json + watch.json", known(homes[0]->filesMiB()), 3.0},
                             };
                         });
}
