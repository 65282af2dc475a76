// Memory with the artwork cache full: the browse grid of 10,000 titles over the real image cache,
// with 2,000 posters of 500 x 750 (JPEG, made at start-up, as the catalogues serve them) in the
// disk tier, scrolled from top to bottom so that every poster is shown, waiting at each step for
// the cards in view to have their pictures. The figure is the resident memory once the window
// has settled after the scroll, beside the same run with titles that have no artwork plus the
// memory tier's cost limit (in bytes). Each run is a process of its own (this program started
// again with --child), so neither sees the other's heap.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "artwork/ImageCache.h"
#include "browse/PosterImage.h"
#include "design/Theme.h"
#include "net/Web.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "store/LibraryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)

namespace {

constexpr int kPosters = 2000;
constexpr double kPointsPerStep = 240;
constexpr int kSettleMs = 3000;

QString posterAddress(int i) {
    return QStringLiteral("https://image.tmdb.org/t/p/w500/bench-poster-%1.jpg").arg(i);
}

// A poster with some structure, so the JPEG is of a realistic size.
QImage poster(int seed) {
    QImage image(500, 750, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 750);
    sky.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 220));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 160, 40));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(seed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256), 160));
        painter.drawEllipse(QPointF(random.bounded(500), random.bounded(750)), random.bounded(4, 60),
                            random.bounded(4, 60));
    }
    return image;
}

// The disk tier's file name of an address, as the cache names it.
QString diskName(const QString& address) {
    const QByteArray digest = QCryptographicHash::hash(QUrl(address).toString(QUrl::FullyEncoded).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(16).toHex()) + QStringLiteral(".jpg");
}

void writePosters(const QString& folder) {
    QDir().mkpath(folder);
    for (int i = 0; i < kPosters; ++i) {
        QImageWriter writer(folder + QLatin1Char('/') + diskName(posterAddress(i)), "jpg");
        writer.setQuality(85);
        writer.write(poster(i));
    }
}

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void processFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The child: one window with the browse grid, scrolled to the end. Writes the settled resident
// size in KiB to `out`. The XDG folders are the parent's (the cache home holds the posters).
int child(bool artwork, const QString& out) {
    const std::optional<UserDefaults::Instance::Scope> defaults(
        std::in_place, std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
    const Web::Instance::Scope web(Web::makeSession());
    const ImageCache::Instance::Scope images(std::make_unique<ImageCache>(Paths::artworkCacheDirectory()));
    const Connectivity::Instance::Scope connectivity(std::make_unique<Connectivity>(nullptr));
    QList<MediaEntry> entries = generatedLibrary().entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (artwork)
            entries[i].poster = posterAddress(int(i % kPosters));
        else
            entries[i].poster.reset();
        entries[i].backdrop.reset();
        for (EpisodeInfo& e : entries[i].episodes)
            e.thumbnail.reset();
    }
    auto store = std::make_unique<LibraryStore>();
    store->setEntries(entries);
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    LibraryStore::setInstance(store.get());

    int status = 0;
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantile.Library\n"
                          "BrowseView { filter: LibraryViews.filterOf(Library.All) }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        if (!root) qFatal("%s", qPrintable(component.errorString()));
        auto* page = qobject_cast<QQuickItem*>(root.get());
        QQuickWindow window;
        window.setColor(Theme::instance()->backgroundColor());
        window.resize(1280, 800);
        page->setSize(QSizeF(1280, 800));
        page->setParentItem(window.contentItem());
        window.show();
        auto* grid = page->findChild<QQuickItem*>(QStringLiteral("browseGrid"));
        if (!grid) qFatal("no grid");
        processFor(1000);

        // Every card in view has its picture (or has given up) before the next step. The cards
        // are found in the visual tree: the grid's delegates have no object parent.
        const QRectF view(0, 0, window.width(), window.height());
        std::function<bool(QQuickItem*)> loading = [&](QQuickItem* item) {
            if (!item->isVisible()) return false;
            if (auto* p = qobject_cast<PosterImage*>(item)) {
                if (!p->url().isEmpty() && !p->hasImage() && !p->failed() &&
                    p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).intersects(view))
                    return true;
            }
            for (QQuickItem* child : item->childItems())
                if (loading(child)) return true;
            return false;
        };
        auto settled = [&] { return !loading(grid); };
        int shown = 0;
        // VANTILE_BENCH_SHOT names a PNG for the first screenful (to look at the cards' sharpness);
        // the run then stops there.
        const QString shot = qEnvironmentVariable("VANTILE_BENCH_SHOT");
        for (;;) {
            QElapsedTimer wait;
            wait.start();
            while (!settled() && wait.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!shot.isEmpty()) {
                processFor(500);
                window.grabWindow().save(shot);
                break;
            }
            ++shown;
            const double y = grid->property("contentY").toDouble();
            const double end = grid->property("contentHeight").toDouble() +
                               grid->property("originY").toDouble() - grid->height() +
                               grid->property("bottomMargin").toDouble();
            if (y >= end) break;
            grid->setProperty("contentY", std::min(end, y + kPointsPerStep));
        }
        processFor(kSettleMs);
        const long kib = residentKiB();
        QFile file(out);
        if (kib < 0 || !file.open(QIODevice::WriteOnly))
            status = 1;
        else
            file.write(QByteArray::number(qlonglong(kib)) + ' ' + QByteArray::number(shown));
    }
    LibraryStore::setInstance(nullptr);
    return status;
}

struct Run {
    std::optional<double> settledMiB;
    int steps = 0;
};

std::string self;
QString home;
std::vector<double> withRuns, withoutRuns;

Run runChild(bool artwork) {
    const QString out = home + QStringLiteral("/settled-%1").arg(artwork ? "with" : "without");
    QFile::remove(out);
    BenchProcess process;
    const std::vector<std::string> argv{self, artwork ? "--child=with" : "--child=without",
                                        out.toStdString()};
    Run run;
    if (!process.start(argv) || !process.wait(30 * 60 * 1000)) return run;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) return run;
    const QList<QByteArray> parts = file.readAll().split(' ');
    if (parts.size() != 2) return run;
    run.settledMiB = parts[0].toDouble() / 1024.0;
    run.steps = parts[1].toInt();
    return run;
}

void measure(benchmark::State& state, bool artwork, std::vector<double>& runs) {
    for (auto _ : state) {
        const Run run = runChild(artwork);
        if (!run.settledMiB) {
            state.SkipWithError("the run did not finish");
            return;
        }
        runs.push_back(*run.settledMiB);
        state.counters["settled_MiB"] = *run.settledMiB;
        state.counters["steps"] = run.steps;
    }
}

void BM_GridWithoutArtwork(benchmark::State& state) {
    measure(state, false, withoutRuns);
}
void BM_GridWithPosters(benchmark::State& state) {
    measure(state, true, withRuns);
}

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--child=", 8) == 0) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QGuiApplication app(argc, argv);
        return child(std::strcmp(argv[1] + 8, "with") == 0, QString::fromLocal8Bit(argv[2]));
    }

    self = "/proc/self/exe";
    char resolved[4096];
    if (const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1); n > 0)
        self.assign(resolved, size_t(n));
    QTemporaryDir scratch;
    home = scratch.path();
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    writePosters(home + QStringLiteral("/cache/VantilePlexArtwork"));
    std::printf("%d posters of 500 x 750 (JPEG) in the disk tier; 10,000 titles; a 1280 x 800 window\n",
                kPosters);

    benchmark::RegisterBenchmark("memory/grid-without-artwork", BM_GridWithoutArtwork)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("memory/grid-with-posters", BM_GridWithPosters)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kSecond);
    return runBenchmarks(argc, argv, {}, {}, [] {
        const std::optional<double> without = median(withoutRuns);
        const double capMiB = double(ImageCache::memoryCostLimit) / (1024.0 * 1024.0);
        std::optional<double> allowed;
        if (without) allowed = *without + capMiB;
        return std::vector<BenchMeasure>{
            {"settled resident memory, 2,000 posters", median(withRuns), "MiB",
             "without artwork + the memory tier's limit", allowed, 1.0, std::nullopt, std::nullopt},
        };
    });
}
