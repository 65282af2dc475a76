// The search page over 10,000 titles (8,000 films and 2,000 shows of 50 episodes), one keystroke
// at a time: typing "series number 12" and taking it back letter by letter. The page's work per
// keystroke (the store's answer and the result model taking it as removes, inserts and moves)
// beside the store's answer alone for the same keystrokes, in the same run.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "platform/core/UserDefaults.h"
#include "search/SearchResults.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    ScratchHome home;
    std::unique_ptr<LibraryStore> store;
    QStringList keystrokes;

    Fixture() {
        store = std::make_unique<LibraryStore>();
        store->setClockForTesting([] { return kGeneratedBase.addDays(40); });
        store->setEntries(generatedLibrary().entries);
        // The first answer fills what is kept per library (the titles' search texts).
        store->results(QStringLiteral("x"));
        const QString word = QStringLiteral("series number 12");
        for (qsizetype n = 1; n <= word.size(); ++n)
            keystrokes.append(word.left(n));
        for (qsizetype n = word.size() - 1; n >= 2; --n)
            keystrokes.append(word.left(n));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StoreAnswer(benchmark::State& state) {
    Fixture& f = fixture();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->results(f.keystrokes[i++ % f.keystrokes.size()]));
}

void BM_PageKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    SearchResults page(f.store.get());
    int resets = 0;
    QObject::connect(page.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    qsizetype i = 0;
    for (auto _ : state) {
        page.setTerm(f.keystrokes[i++ % f.keystrokes.size()]);
        benchmark::DoNotOptimize(page.count());
    }
    state.counters["resets"] = resets;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::RegisterBenchmark("search/store-answer", BM_StoreAnswer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/page-keystroke", BM_PageKeystroke)->Unit(benchmark::kMillisecond);
    return runBenchmarks(argc, argv, {{"search/page-keystroke", "search/store-answer", 1.5, 0, 0}});
}
