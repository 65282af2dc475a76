// The seasons section's inputs made again after one episode's watch toggle: every card's file,
// watched mark and files by episode span, and the season's counts, applied to the cards' list
// model. One season of 2,000 guide episodes and 2,000 files beside one of 200 and 200 in the same
// run: ten times the season may cost at most twelve times as much (the files are placed through
// an index of the guide, not looked up per card).

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "detail/SeasonFacts.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One season of `episodes` guide entries with as many files: mostly one per episode, every
// tenth a two-episode file, every fiftieth an extra without an episode number, and a second
// copy of every twentieth episode in another container. A third of the episodes are watched.
MediaEntry season(const QString& id, int episodes, WatchState& watch) {
    MediaEntry e;
    e.id = id;
    e.kind = MediaKind::Show;
    e.parsedTitle = id;
    e.title = id;
    e.matchState = MatchState::Matched;
    e.addedAt = kGeneratedBase;
    for (int n = 1; n <= episodes; ++n) {
        EpisodeInfo info;
        info.season = 1;
        info.number = n;
        info.title = QStringLiteral("Episode %1").arg(n);
        info.overview = QStringLiteral("What happens in episode %1 of %2.").arg(n).arg(id);
        info.airDate = kGeneratedBase.addDays(n);
        e.episodes.append(info);
        if (n % 3 == 0) watch.watchedEpisodes.insert(WatchState::episodeKey(id, 1, n));
    }
    const auto add = [&](const QString& name, std::optional<qint64> from, std::optional<qint64> to) {
        MediaFileRef f;
        f.path = QStringLiteral("/media/tv/%1/%2").arg(id, name);
        f.filename = name;
        f.season = 1;
        f.episode = from;
        f.episodeEnd = to;
        f.sizeBytes = 700'000'000 + e.files.size();
        e.files.append(f);
    };
    for (int n = 1; e.files.size() < episodes;) {
        const QString code = QStringLiteral("S01E%1").arg(n, 4, 10, QLatin1Char('0'));
        if (e.files.size() % 50 == 49 || n > episodes) {
            add(QStringLiteral("extra %1.mkv").arg(e.files.size()), std::nullopt, std::nullopt);
        } else if (n % 10 == 5 && n < episodes) {
            add(code + QStringLiteral("-E%1.mkv").arg(n + 1), n, n + 1);
            n += 2;
        } else {
            add(code + QStringLiteral(".mkv"), n, std::nullopt);
            if (n % 20 == 0) add(code + QStringLiteral(".mp4"), n, std::nullopt);
            ++n;
        }
    }
    return e;
}

struct Fixture {
    ScratchHome home;
    std::unique_ptr<LibraryStore> store;

    Fixture() {
        store = std::make_unique<LibraryStore>();
        store->setClockForTesting([] { return kGeneratedBase.addDays(4000); });
        WatchState watch;
        store->setEntries({season(QStringLiteral("show:small"), 200, watch),
                           season(QStringLiteral("show:large"), 2000, watch)});
        store->setWatch(watch);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Each iteration toggles one episode of the season, the cards and counts following the store.
void BM_ToggleInSeason(benchmark::State& state, const QString& id) {
    LibraryStore& store = *fixture().store;
    SeasonFacts facts(&store);
    facts.setEntryID(id);
    const MediaEntry entry = *facts.entry();
    const int episodes = int(entry.episodes.size());
    qint64 changed = 0;
    QObject::connect(facts.episodes(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    int i = 0;
    for (auto _ : state) {
        const qint64 number = 1 + (qint64(i++) * 7919) % episodes;
        store.toggleWatched(entry, 1, number);
        benchmark::DoNotOptimize(facts.counts());
    }
    store.flushSaves();
    // One card changes per toggle, never a whole row of them.
    state.counters["cards changed per toggle"] =
        state.iterations() ? double(changed) / double(state.iterations()) : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::RegisterBenchmark("season/200-episodes", BM_ToggleInSeason, QStringLiteral("show:small"))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("season/2000-episodes", BM_ToggleInSeason, QStringLiteral("show:large"))
        ->Unit(benchmark::kMicrosecond);
    return runBenchmarks(argc, argv, {{"season/2000-episodes", "season/200-episodes", 12, 0, 0}});
}
