// The browse grid of 10,000 titles scrolled from top to bottom at a fixed speed (240 points a
// frame) on the display (Xvfb's software OpenGL), beside the same GridView with plain coloured
// rectangles as delegates in the same run: the 95th percentile of the frame times of each, and
// how much resident memory grew over each scroll; each scrolled three times, judged by the
// medians.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "artwork/ImageCache.h"
#include "design/Theme.h"
#include "net/Web.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "store/LibraryStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>

// Drives two QML grids through one scroll loop so that their frame times can be compared. main
// fixes the rendering set-up before the application object exists; each benchmark then hands its
// QML text to run, which calls scroll and appends the result to that grid's vector. The first
// scroll builds the shared folders, caches and store, and later scrolls reuse them. The closing
// callback reads the vectors once the benchmarks are done.
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)

namespace {

// Less than one row of the plain grid, whose cells are 177 * 1.5 + 26 = 291.5 points high, so a
// step brings in at most one new row there.
constexpr double pointsPerFrame = 240;
// The plain grid's delegate repeats this number as a literal 48 in its QML, so the two have to
// change together.
constexpr int posterCount = 48;

// The kernel gives the figure in kB: "VmRSS:   204800 kB" yields 204800 / 1024 = 200. An
// unreadable file or an absent line yields 0.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Members are destroyed in reverse order, so the store goes first and the temporary folder last,
// after the services whose files lie in it.
struct Services {
    QTemporaryDir home;
    std::optional<UserDefaults::Instance::Scope> defaults;
    std::optional<Web::Instance::Scope> web;
    std::optional<ImageCache::Instance::Scope> images;
    std::optional<Connectivity::Instance::Scope> connectivity;
    std::unique_ptr<LibraryStore> store;

    Services() {
        // Set before the settings and cache paths below are asked for, so that both fall inside
        // the temporary folder.
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        defaults.emplace(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
        web.emplace(Web::makeSession());
        images.emplace(std::make_unique<ImageCache>(Paths::artworkCacheDirectory()));
        connectivity.emplace(std::make_unique<Connectivity>(nullptr));
        QStringList posters;
        for (int i = 0; i < posterCount; ++i) {
            QImage image(360, 540, QImage::Format_RGB32);
            // Integer division spreads the hues over the circle: 0, 7, 15 and so on up to 352 for
            // i = 47, within the 0 to 359 that fromHsv accepts.
            image.fill(QColor::fromHsv(i * 360 / posterCount, 150, 190));
            const QString path = home.path() + QStringLiteral("/poster%1.png").arg(i);
            image.save(path);
            posters.append(QUrl::fromLocalFile(path).toString());
        }
        QList<MediaEntry> entries = generatedLibrary().entries;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Posters repeat every 48 titles: title 48 has the same file as title 0.
            entries[i].poster = posters[i % posterCount];
            // Nothing that a hover would fetch from the network.
            entries[i].backdrop.reset();
            for (EpisodeInfo& e : entries[i].episodes)
                e.thumbnail.reset();
        }
        store = std::make_unique<LibraryStore>();
        store->setEntries(entries);
        store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
        // Hands over a raw pointer while `store` keeps ownership, which is why the destructor
        // clears the instance before the store is freed.
        LibraryStore::setInstance(store.get());
    }
    ~Services() { LibraryStore::setInstance(nullptr); }
};

// Built on the first call, which scroll makes after main has created the application. The image
// cache therefore carries over from one scroll to the next.
Services& services() {
    static Services s;
    return s;
}

struct Scroll {
    double p95Ms = 0;
    double meanMs = 0;
    double growthMiB = 0;
    int frames = 0;
};

// Loads `qml` into a 1280 x 800 window and scrolls its grid (object name "browseGrid") to the end.
Scroll scroll(const QByteArray& qml) {
    // Called for its effect: the store and caches must exist before the QML below is created.
    Services& s = services();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Vantile.Design\nimport Vantile.Store\nimport Vantile.Library\n" + qml,
        QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    auto* page = qobject_cast<QQuickItem*>(root.get());
    QQuickWindow window;
    window.setColor(Theme::instance()->backgroundColor());
    window.resize(1280, 800);
    page->setSize(QSizeF(1280, 800));
    // Sets the visual parent only; `root` still owns the page. The window is declared later, so it
    // is destroyed first and lets go of the page.
    page->setParentItem(window.contentItem());
    // A plain int is enough because the basic render loop emits frameSwapped on this thread.
    int swapped = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++swapped; });
    window.show();
    // findChild doesn't test the object it is called on, and in the plain grid the root itself
    // bears the name.
    QQuickItem* grid = page->objectName() == QLatin1String("browseGrid")
                           ? page
                           : page->findChild<QQuickItem*>(QStringLiteral("browseGrid"));
    if (!grid) qFatal("no grid");
    // Keeps start-up work out of the frame times and out of the starting memory figure.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    (void)s;

    const double start = residentMiB();
    std::vector<double> times;
    QElapsedTimer frame;
    for (;;) {
        const double y = grid->property("contentY").toDouble();
        // Read afresh at each step, since a view can revise its origin and content height while
        // scrolling. With origin 0, height 30000, an 800-point view and no margin, the end is
        // 29200; from 29040 the last step is cut to 160.
        const double end = grid->property("contentHeight").toDouble() + grid->property("originY").toDouble() -
                           grid->height() + grid->property("bottomMargin").toDouble();
        if (y >= end) break;
        // Noted before the move, so the wait below ends only on a later swap. If none comes, it
        // gives up after two seconds and that time is recorded.
        const int before = swapped;
        frame.start();
        grid->setProperty("contentY", std::min(end, y + pointsPerFrame));
        while (swapped == before && frame.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // What the event loop does between frames: delegates the grid let go of are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Read after the deletions, so their cost counts towards the frame.
        times.push_back(double(frame.nsecsElapsed()) / 1e6);
    }
    Scroll out;
    out.frames = int(times.size());
    // Taken while the window and engine are still alive, so it includes what the grid holds at the
    // end.
    out.growthMiB = residentMiB() - start;
    // Without a frame, the mean would divide by zero and size() - 1 would wrap around.
    if (times.empty()) return out;
    double sum = 0;
    for (double t : times)
        sum += t;
    out.meanMs = sum / double(times.size());
    std::sort(times.begin(), times.end());
    // With 250 frames the index is 237 (237.5 cut down), leaving 12 times above it in the sorted
    // list.
    out.p95Ms = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.95))];
    return out;
}

// At 1280 points wide, `available` is 1216 and the margins leave 1238.5 for cells: room for the
// last cell's trailing gap of 22 plus half a point of slack.
const QByteArray plainGrid = R"(
GridView {
    objectName: "browseGrid"
    readonly property real available: width - 64
    readonly property int columns: LibraryViews.gridColumns(available)
    readonly property real columnWidth: LibraryViews.gridColumnWidth(available)
    cellWidth: columnWidth + 22
    cellHeight: 177 * 1.5 + 26
    leftMargin: 32
    rightMargin: 32 - 22 - 0.5
    topMargin: 90
    cacheBuffer: 600
    model: BrowseCellModel { filter: LibraryViews.filterOf(Library.All) }
    delegate: Item {
        required property int index
        width: GridView.view.cellWidth
        height: GridView.view.cellHeight
        Rectangle { width: 177; height: 265.5; radius: 12; color: Qt.hsla((index % 48) / 48, 0.5, 0.5, 1) }
    }
}
)";

const QByteArray browseGrid = "BrowseView { filter: LibraryViews.filterOf(Library.All) }";

std::vector<Scroll> plainRuns, browseRuns;

void report(benchmark::State& state, const Scroll& r) {
    state.counters["p95_ms"] = r.p95Ms;
    state.counters["mean_ms"] = r.meanMs;
    state.counters["frames"] = r.frames;
    state.counters["rss_growth_MiB"] = r.growthMiB;
}

// The p95 is passed as the manual time, in seconds (12 ms becomes 0.012), so the benchmark library
// reports and compares percentiles rather than the length of the scroll.
void run(benchmark::State& state, const QByteArray& qml, std::vector<Scroll>& runs) {
    for (auto _ : state) {
        runs.push_back(scroll(qml));
        if (runs.back().frames == 0) {
            state.SkipWithError("the grid did not scroll");
            return;
        }
        state.SetIterationTime(runs.back().p95Ms / 1000);
    }
    report(state, runs.back());
}

void BM_PlainRectangleGrid(benchmark::State& state) {
    run(state, plainGrid, plainRuns);
}
void BM_BrowseGrid10000(benchmark::State& state) {
    run(state, browseGrid, browseRuns);
}

// Each grid scrolls three times; the comparison takes the median of the three.
BENCHMARK(BM_PlainRectangleGrid)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseGrid10000)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// Lists the runs in the order they were made, unlike the medians used for the comparison.
std::string runsLine(const char* what, const std::vector<Scroll>& runs) {
    std::string line = std::string(what) + ": p95 per run";
    char buf[64];
    for (const Scroll& r : runs) {
        std::snprintf(buf, sizeof buf, " %.2f ms", r.p95Ms);
        line += buf;
    }
    line += "; memory growth over the scroll";
    for (const Scroll& r : runs) {
        std::snprintf(buf, sizeof buf, " %.1f MiB", r.growthMiB);
        line += buf;
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    // The platform, render loop and graphics API are read when the application and first window
    // are created, so they are all chosen before `app`.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The frame is rendered on this thread, so each frame's time includes building its cards.
    qputenv("QSG_RENDER_LOOP", "basic");
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    // These names must match the registered benchmark functions, measured grid first and reference
    // second.
    return runBenchmarks(argc, argv, {{"BM_BrowseGrid10000", "BM_PlainRectangleGrid", 2.0, 0, 0}}, {}, [] {
        std::printf("%s\n%s\n", runsLine("browse grid", browseRuns).c_str(),
                    runsLine("plain grid", plainRuns).c_str());
        return std::vector<BenchMeasure>{};
    });
}
