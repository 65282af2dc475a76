// The store at full size: start-up over a 10,000-title library (8,000 films, 2,000 shows of 50
// episodes) with 100,000 watch keys, 200 arrivals and 50 folders, beside the bare decode of the
// two large files; a toggle's hand-off to the writer beside the synchronous save it replaces;
// and the progress path's saves over ten seconds of simulated playback.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "library/Keychain.h"
#include "library/LocalCopies.h"
#include "library/Persistence.h"
#include "models/Json.h"
#include "models/Watch.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace {

const QDateTime& kBase = kGeneratedBase;

WatchState makeWatch(const LibraryDocument& library) {
    WatchState w = generatedWatchKeys();
    // The title the progress benchmark plays has a mark for its file.
    const MediaEntry& first = library.entries.first();
    w.resume.insert(first.id, PlaybackMark{0, 0, first.files.first().path, kBase, 0, 6000});
    return w;
}

struct Fixture {
    QTemporaryDir home;
    std::optional<UserDefaults::Instance::Scope> defaults; // over the scratch config folder
    LibraryDocument library;
    WatchState watch;
    QByteArray libraryBytes;
    QByteArray watchBytes;
    bool filesRead = false;

    Fixture() {
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        defaults.emplace(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
        library = generatedLibrary();
        watch = makeWatch(library);
        libraryBytes = *encodeJson(library);
        watchBytes = *encodeJson(watch);
        Persistence::save(library);
        Persistence::save(watch);

        TagStore tags;
        for (int i = 0; i < 50; ++i) {
            const QString name = QStringLiteral("Folder %1").arg(i);
            tags.tags.append(LibraryTag{name, TagPalette::all().at(i % 8).id});
            if (i % 2 == 0) tags.pinned.append(name);
            for (int j = 0; j < 40; ++j)
                tags.assignments[library.entries.at((i * 197 + j * 31) % 10000).id].insert(name);
        }
        Persistence::save(tags);

        QList<LibraryStore::Arrival> arrivals;
        for (int i = 0; i < 200; ++i) {
            const MediaEntry& e = library.entries.at(i * 50);
            arrivals.append({e.id, e.displayTitle(), kBase.addSecs(i),
                             i % 2 ? std::optional<QDateTime>(kBase.addDays(1)) : std::nullopt});
        }
        UserDefaults::standard().set(QStringLiteral("arrivals"), *LibraryStore::encodeArrivals(arrivals));
        // The writer saves on a worker: every load below reads the files it wrote.
        Persistence::flush();
        filesRead = Persistence::load<LibraryDocument>(Persistence::libraryFile).has_value() &&
                    Persistence::load<WatchState>(Persistence::watchFile).has_value();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_DecodeBothFiles(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto library = decodeJson<LibraryDocument>(f.libraryBytes);
        auto watch = decodeJson<WatchState>(f.watchBytes);
        benchmark::DoNotOptimize(library);
        benchmark::DoNotOptimize(watch);
        state.PauseTiming();
        library.reset();
        watch.reset();
        state.ResumeTiming();
    }
}

void BM_LoadBothFiles(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto library = Persistence::load<LibraryDocument>(Persistence::libraryFile);
        auto watch = Persistence::load<WatchState>(Persistence::watchFile);
        benchmark::DoNotOptimize(library);
        benchmark::DoNotOptimize(watch);
        state.PauseTiming();
        library.reset();
        watch.reset();
        state.ResumeTiming();
    }
}

void BM_Init(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto store = std::make_unique<LibraryStore>();
        store->init();
        benchmark::DoNotOptimize(store->entries().size());
        state.PauseTiming();
        QCoreApplication::processEvents();
        store.reset();
        state.ResumeTiming();
    }
}

// One toggle on the GUI thread: the change and its hand-off to the writer.
void BM_Toggle(benchmark::State& state) {
    fixture();
    LibraryStore store;
    store.init();
    const MediaEntry entry = store.entries().at(5);
    for (auto _ : state) {
        store.toggleWatched(entry);
        state.PauseTiming();
        store.flushSaves(); // the next toggle finds the writer idle, as a user's clicks do
        state.ResumeTiming();
    }
}

// What the toggle would cost if it wrote the file itself.
// The save a toggle would make if it waited for it: encoded and written before it returns.
void BM_SynchronousSave(benchmark::State& state) {
    for (auto _ : state)
        Persistence::save(fixture().watch).waitForFinished();
}

// The longest the event loop went without running, from the end of init() until the
// background work it started has been applied.
double longestStallAfterInitMs(double& initMs, double& loadMs) {
    // Reading the two files against the whole start-up, interleaved, best of five each.
    loadMs = 1e9;
    initMs = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        {
            auto l = Persistence::load<LibraryDocument>(Persistence::libraryFile);
            auto w = Persistence::load<WatchState>(Persistence::watchFile);
            loadMs = std::min(loadMs, t.nsecsElapsed() / 1e6);
            if (!l || !w) loadMs = -1;
        }
        auto other = std::make_unique<LibraryStore>();
        t.restart();
        other->init();
        initMs = std::min(initMs, t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        if (loadMs < 0) break;
    }

    LibraryStore store;
    store.init();
    double longest = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    timer.start();
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return longest;
}

// 1,000 progress reports over ten seconds of simulated playback.
int progressSaves() {
    LibraryStore store;
    QDateTime now = kBase.addDays(400);
    store.setClockForTesting([&] { return now; });
    store.init();
    const MediaEntry entry = store.entries().first();
    int saves = 0;
    QObject::connect(&store, &LibraryStore::lastProgressSaveChanged, [&] { ++saves; });
    for (int i = 0; i < 1000; ++i) {
        store.recordProgress(entry.id, entry.files.first(), i * 0.01, 6000);
        now = now.addMSecs(10);
    }
    store.flushSaves();
    return saves;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The services the store reaches (the defaults store comes with the fixture's home).
    const Keychain::Instance::Scope keychain(std::make_unique<Keychain::State>());
    const LocalCopies::Instance::Scope localCopies(std::make_unique<LocalCopies>());
    Fixture& f = fixture();
    std::printf("library.json %.1f MB, watch.json %.1f MB\n", f.libraryBytes.size() / 1e6,
                f.watchBytes.size() / 1e6);
    benchmark::RegisterBenchmark("store/init", BM_Init)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("files/decode-both", BM_DecodeBothFiles)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("files/load-both", BM_LoadBothFiles)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("store/toggle", BM_Toggle)->Unit(benchmark::kMillisecond)->Iterations(40);
    benchmark::RegisterBenchmark("watch/synchronous-save", BM_SynchronousSave)->Unit(benchmark::kMillisecond);

    if (!f.filesRead) {
        std::fprintf(stderr, "bench_store: the library files were not written\n");
        return 1;
    }

    double initMs = 0, loadMs = 0;
    const double stall = longestStallAfterInitMs(initMs, loadMs);
    const int saves = progressSaves();
    return runBenchmarks(
        argc, argv,
        {
            {"store/init", "files/decode-both", 1.3},
            {"store/init", "files/load-both"},
            {"store/toggle", "watch/synchronous-save", 0, 0, 2},
        },
        {}, [=] {
            return std::vector<BenchMeasure>{
                {"init(), best of five", initMs, "ms",
                 "loading the two files one after the other, best of five",
                 loadMs > 0 ? std::optional<double>(loadMs) : std::nullopt},
                {"longest event-loop stall after init()", stall, "ms", "", {}, 0, 16.0},
                {"progress saves, 1,000 reports in 10 s", double(saves), "", "", {}, 0, {}, 3.0},
            };
        });
}
