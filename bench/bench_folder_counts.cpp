// The folder counts of one render after a change of the folders: the sidebar's rows and the Home
// shelf's cards for 100 folders, all pinned, over 20,000 titles (most filed in one to three
// folders, some filings of titles no longer in the library). Beside a reference that walks the
// titles once and looks each id up in the assignments, and, for the record, a count that filters
// all titles once per folder.

#include "BenchSupport.h"
#include "browse/BrowseCells.h"
#include "browse/FolderViews.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"
#include "store/StoreListModels.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int titleCount = 20000;
constexpr int folderCount = 100;

QString folderName(int i) {
    return QStringLiteral("Folder %1").arg(i, 3, 10, QLatin1Char('0'));
}

struct Fixture {
    ScratchHome home;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<FolderRowModel> rows;
    std::unique_ptr<FolderCardModel> cards;

    Fixture() {
        store = std::make_unique<LibraryStore>();
        QList<MediaEntry> entries;
        entries.reserve(titleCount);
        const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < titleCount; ++i) {
            MediaEntry e;
            e.id = QStringLiteral("movie:film number %1").arg(i);
            e.kind = MediaKind::Movie;
            e.parsedTitle = QStringLiteral("Film number %1").arg(i);
            e.title = e.parsedTitle;
            e.addedAt = base.addSecs(i * 60);
            entries.append(e);
        }
        store->setEntries(entries);
        TagStore tags;
        for (int f = 0; f < folderCount; ++f) {
            tags.tags.append(LibraryTag{folderName(f), TagPalette::all().at(f % 8).id});
            tags.pinned.append(folderName(f));
        }
        for (int i = 0; i < titleCount; ++i) {
            if (i % 5 == 4) continue; // filed nowhere
            QSet<QString>& names = tags.assignments[entries.at(i).id];
            for (int k = 0; k <= i % 3; ++k)
                names.insert(folderName((i * 7 + k * 31) % folderCount));
        }
        for (int i = 0; i < 2000; ++i) // titles that left the library
            tags.assignments[QStringLiteral("movie:gone %1").arg(i)].insert(folderName(i % folderCount));
        store->setTagStore(tags);
        rows = std::make_unique<FolderRowModel>(store.get());
        cards = std::make_unique<FolderCardModel>(store.get());
    }

    // A title filed or unfiled: every count is asked afresh.
    void changeFolders(int i) {
        TagStore tags = store->tagStore();
        const QString id = QStringLiteral("movie:film number %1").arg((i * 7919) % titleCount);
        QSet<QString>& names = tags.assignments[id];
        const QString name = folderName(i % folderCount);
        if (!names.remove(name)) names.insert(name);
        store->setTagStore(tags);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// What one render reads: every sidebar row and every Home card with its count.
void BM_RenderCounts(benchmark::State& state) {
    Fixture& f = fixture();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.changeFolders(i++);
        state.ResumeTiming();
        f.rows->refresh();
        f.cards->refresh();
        int total = 0;
        for (int r = 0; r < f.rows->rowCount(); ++r)
            total += f.rows->index(r).data(FolderRowModel::CountRole).toInt();
        for (int r = 0; r < f.cards->rowCount(); ++r)
            total += f.cards->index(r).data(CardRoles::FolderCount).toInt();
        benchmark::DoNotOptimize(total);
    }
}

// One walk over the titles, each id looked up in the assignments.
void BM_Reference(benchmark::State& state) {
    Fixture& f = fixture();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.changeFolders(i++);
        state.ResumeTiming();
        const TagStore& tags = f.store->tagStore();
        QHash<QString, int> counts;
        for (const MediaEntry& e : f.store->entries()) {
            const auto it = tags.assignments.constFind(e.id);
            if (it == tags.assignments.cend()) continue;
            for (const QString& name : *it)
                ++counts[name];
        }
        benchmark::DoNotOptimize(counts);
    }
}

// For the record: every folder filtering all titles.
void BM_FilterPerFolder(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const TagStore& tags = f.store->tagStore();
        int total = 0;
        for (const LibraryTag& tag : tags.tags)
            for (const MediaEntry& e : f.store->entries()) {
                const auto it = tags.assignments.constFind(e.id);
                if (it != tags.assignments.cend() && it->contains(tag.name)) ++total;
            }
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fixture();
    benchmark::RegisterBenchmark("folders/reference-one-walk", BM_Reference)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("folders/render-counts", BM_RenderCounts)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("folders/filter-per-folder", BM_FilterPerFolder)
        ->Unit(benchmark::kMillisecond);
    return runBenchmarks(argc, argv, {{"folders/render-counts", "folders/reference-one-walk", 3.0, 0, 0}});
}
