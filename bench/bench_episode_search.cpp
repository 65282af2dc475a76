// The file group editor's episode search over a guide of 5,000 entries, one keystroke: the
// candidate filter (four texts per entry, compared ignoring case, over the sorted guide) beside a
// reference that builds the same four texts per entry and tests them with a case-sensitive
// QString::contains, for a title word, a code and a lone digit. The filter may take at most three
// times the reference. The whole keystroke in the editor (filter and list model) is shown beside.

#include "BenchSupport.h"
#include "detail/FileGroupRules.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 50 seasons of 100 episodes, with titles of two to four words; a few titles outside ASCII.
QList<EpisodeInfo> guide() {
    static const char* words[] = {"Harbour", "Lamps", "Undertow", "Salt",     "Pier",    "Gulls",  "Winter",
                                  "Water",   "Tide",  "Lantern",  "Meridian", "Orchard", "Copper", "Signal",
                                  "Crown",   "Atlas", "Motel",    "Summer",   "Affair",  "Meadow", "Kestrel",
                                  "Owl",     "Ash",   "Moons",    "Valley",   "Night",   "Straße", "Élan"};
    constexpr int wordCount = int(sizeof words / sizeof *words);
    QList<EpisodeInfo> out;
    for (int season = 1; season <= 50; ++season)
        for (int number = 1; number <= 100; ++number) {
            const int i = season * 131 + number * 17;
            QStringList title{QStringLiteral("The")};
            for (int w = 0; w < 2 + i % 3; ++w)
                title.append(QString::fromUtf8(words[(i + w * 7) % wordCount]));
            EpisodeInfo e;
            e.season = season;
            e.number = number;
            e.title = title.join(u' ');
            out.append(e);
        }
    return out;
}

const QList<EpisodeInfo>& sortedGuide() {
    static const QList<EpisodeInfo> sorted = FileGroupRules::sortedGuide(guide());
    return sorted;
}

// The reference: the same four texts per entry, tested as they are.
qsizetype referenceFilter(const QList<EpisodeInfo>& episodes, const QString& query) {
    qsizetype hits = 0;
    for (const EpisodeInfo& e : episodes) {
        const QString title = e.title.toString();
        const QString code = FileGroupRules::code(e.season, e.number);
        const QString shortCode = QString::number(e.season) + QLatin1Char('x') +
                                  (e.number < 10 && e.number >= 0 ? QStringLiteral("0") : QString()) +
                                  QString::number(e.number);
        const QString plain = QString::number(e.number);
        if (title.contains(query) || code.contains(query) || shortCode.contains(query) ||
            plain.contains(query))
            ++hits;
    }
    return hits;
}

void BM_Filter(benchmark::State& state, const QString& query) {
    const QList<EpisodeInfo>& episodes = sortedGuide();
    size_t hits = 0;
    for (auto _ : state) {
        const std::vector<qsizetype> rows = FileGroupRules::candidateRows(episodes, query);
        hits = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["hits"] = double(hits);
}

void BM_Reference(benchmark::State& state, const QString& query) {
    const QList<EpisodeInfo>& episodes = sortedGuide();
    qsizetype hits = 0;
    for (auto _ : state) {
        hits = referenceFilter(episodes, query);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

struct Fixture {
    ScratchHome home;
    std::unique_ptr<LibraryStore> store;

    Fixture() {
        store = std::make_unique<LibraryStore>();
        MediaEntry show;
        show.id = QStringLiteral("show:long");
        show.kind = MediaKind::Show;
        show.parsedTitle = show.title = QStringLiteral("Long");
        show.episodes = guide();
        for (int n = 1; n <= 300; ++n) {
            MediaFileRef f;
            f.filename = QStringLiteral("S01E%1.mkv").arg(n, 3, 10, QLatin1Char('0'));
            f.path = QStringLiteral("/tv/Long/") + QString(f.filename);
            f.season = 1 + n % 50;
            f.episode = n;
            show.files.append(f);
        }
        store->setEntries({show});
    }
};

// One keystroke in the sheet: the search grows by a letter or loses it, and the list follows.
void BM_EditorKeystroke(benchmark::State& state) {
    static Fixture fixture;
    FileGroupEditing editor(fixture.store.get());
    editor.setEntryID(QStringLiteral("show:long"));
    editor.begin();
    int i = 0;
    for (auto _ : state) {
        editor.setQuery(i++ % 2 ? QStringLiteral("harbou") : QStringLiteral("harbour"));
        benchmark::DoNotOptimize(editor.candidates()->count());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    (void)sortedGuide();
    // The filter is typed in lower case; the reference gets the text's own case, so that both
    // find the same entries.
    const struct {
        const char* name;
        QString query, exact;
    } queries[] = {
        {"word", QStringLiteral("harbour"), QStringLiteral("Harbour")},
        {"code", QStringLiteral("s12e0"), QStringLiteral("S12E0")},
        {"digit", QStringLiteral("7"), QStringLiteral("7")},
    };
    std::vector<BenchComparison> comparisons;
    for (const auto& q : queries) {
        const std::string filter = std::string("episode-search/filter-") + q.name;
        const std::string reference = std::string("episode-search/reference-") + q.name;
        benchmark::RegisterBenchmark(filter.c_str(), BM_Filter, q.query)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(reference.c_str(), BM_Reference, q.exact)->Unit(benchmark::kMicrosecond);
        comparisons.push_back({filter, reference, 3, 0, 0});
    }
    benchmark::RegisterBenchmark("episode-search/editor-keystroke", BM_EditorKeystroke)
        ->Unit(benchmark::kMicrosecond);
    return runBenchmarks(argc, argv, comparisons);
}
