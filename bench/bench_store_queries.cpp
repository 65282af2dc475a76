// The store's queries at full size (10,000 titles: 8,000 films and 2,000 shows of 50 episodes;
// 100,000 watch keys): a change of sort order or filter and the new grid answer, the home
// rails after a watch change, one keystroke of search, and applying a new grid answer to the
// browse model after one title changed. Each beside a plain pass over all titles (the floor).

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "models/Watch.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"
#include "store/StoreListModels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

WatchState makeWatch() {
    WatchState w;
    for (int i = 0; i < 100000; ++i) {
        switch (i % 4) {
        case 0:
            w.watchedEpisodes.insert(WatchState::episodeKey(
                QStringLiteral("show:series number %1").arg(i % 2000), 1 + i % 5, 1 + i % 10));
            break;
        case 1:
            w.watchedMovies.insert(QStringLiteral("movie:film number %1").arg(i % 8000));
            break;
        case 2:
            w.lastOpened.insert(QStringLiteral("/media/films/Film %1.mkv").arg(i), kGeneratedBase.addSecs(i));
            break;
        default:
            w.resume.insert(QStringLiteral("movie:film number %1").arg(i % 8000),
                            PlaybackMark{0, 0, QStringLiteral("/media/films/Film %1.mkv").arg(i),
                                         kGeneratedBase.addSecs(i), 1234.5, 6789.25});
        }
    }
    for (int i = 0; i < 300; ++i)
        w.watchlist.insert(QStringLiteral("movie:film number %1").arg(i * 7));
    return w;
}

struct Fixture {
    ScratchHome home;
    std::unique_ptr<LibraryStore> store;

    Fixture() {
        store = std::make_unique<LibraryStore>();
        store->setClockForTesting([] { return kGeneratedBase.addDays(40); });
        LibraryDocument library = generatedLibrary();
        for (int i = 0; i < 8000; i += 3)
            library.entries[i].genres = {QStringLiteral("Comedy")};
        store->setEntries(library.entries);
        store->setWatch(makeWatch());
        // The first answers fill what is kept per library (sort keys, search texts).
        store->visibleEntries();
        store->results(QStringLiteral("x"));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PlainPass(benchmark::State& state) {
    const QList<MediaEntry> entries = fixture().store->entries();
    for (auto _ : state) {
        QList<MediaEntry> out;
        out.reserve(entries.size());
        for (const MediaEntry& e : entries)
            if (!e.id.isEmpty()) out.append(e);
        benchmark::DoNotOptimize(out);
    }
}

void BM_SortChange(benchmark::State& state) {
    LibraryStore& store = *fixture().store;
    int i = 0;
    for (auto _ : state) {
        store.setSortOrder(allSortOrders[size_t(i++ % allSortOrders.size())]);
        benchmark::DoNotOptimize(store.visibleEntries());
    }
    store.setSortOrder(SortOrder::Title);
}

void BM_FilterChange(benchmark::State& state) {
    LibraryStore& store = *fixture().store;
    const LibraryFilter filters[] = {
        LibraryFilter(LibraryFilter::Kind::Movies), LibraryFilter(LibraryFilter::Kind::Unwatched),
        LibraryFilter(LibraryFilter::Kind::InProgress), LibraryFilter::genre(QStringLiteral("Comedy"))};
    int i = 0;
    for (auto _ : state) {
        store.setFilter(filters[i++ % 4]);
        benchmark::DoNotOptimize(store.visibleEntries());
    }
    store.setFilter(LibraryFilter());
}

void BM_HomeRails(benchmark::State& state) {
    LibraryStore& store = *fixture().store;
    const MediaEntry film = store.entries().at(17);
    for (auto _ : state) {
        state.PauseTiming();
        store.toggleWatched(film); // a new watch state: the rails are computed afresh
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.homeRails());
    }
    store.flushSaves();
}

void BM_SearchKeystroke(benchmark::State& state) {
    LibraryStore& store = *fixture().store;
    const QString texts[] = {QStringLiteral("s"),    QStringLiteral("se"),        QStringLiteral("ser"),
                             QStringLiteral("seri"), QStringLiteral("episode 4"), QStringLiteral("actor tw"),
                             QStringLiteral("zzz")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.results(texts[i++ % 7]));
}

int resetsSeen = -1; // until the benchmark has run

void BM_ApplyAfterOneTitleChanged(benchmark::State& state) {
    LibraryStore& store = *fixture().store;
    store.setSortOrder(SortOrder::Rating);
    EntryListModel model;
    model.apply(store.visibleEntries());
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<MediaEntry> changed = store.entries();
        MediaEntry& e = changed[(i * 7919) % changed.size()];
        e.rating = (i++ % 2) ? 9.95 : 6.05;
        e.title += QLatin1Char('!');
        store.setEntries(changed);
        const QList<MediaEntry> answer = store.visibleEntries();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        model.apply(answer);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    resetsSeen = resets;
    store.setSortOrder(SortOrder::Title);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::RegisterBenchmark("queries/plain-pass", BM_PlainPass)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("queries/sort-change", BM_SortChange)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("queries/filter-change", BM_FilterChange)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("queries/home-rails", BM_HomeRails)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("queries/search-keystroke", BM_SearchKeystroke)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("models/apply-one-change", BM_ApplyAfterOneTitleChanged)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    return runBenchmarks(argc, argv,
                         {
                             {"queries/sort-change", "queries/plain-pass", 0, 0, 30},
                             {"queries/filter-change", "queries/plain-pass", 0, 0, 30},
                             {"queries/home-rails", "queries/plain-pass", 0, 0, 100},
                             {"queries/search-keystroke", "queries/plain-pass", 0, 0, 30},
                             {"models/apply-one-change", "queries/plain-pass", 0, 0, 2},
                         },
                         {}, [] {
                             return std::vector<BenchMeasure>{
                                 {"browse model resets while applying one-title changes",
                                  resetsSeen < 0 ? std::nullopt : std::optional<double>(resetsSeen),
                                  "",
                                  "",
                                  {},
                                  0,
                                  {},
                                  0.0},
                             };
                         });
}
