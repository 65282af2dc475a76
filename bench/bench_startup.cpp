// Start-up to the main window's first frame over a 10,000-title library (8,000 films, 2,000
// shows of 50 episodes), beside a bare Qt Quick window's first frame plus the library's load
// (the store's start-up alone), measured in the same run; and the resident memory after
// start-up beside the size of the library files.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "app/AppServices.h"
#include "app/VantilePlexApp.h"
#include "library/Persistence.h"
#include "store/LibraryStore.h"
#include "store/StoreSecrets.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_AppPlugin)

namespace {

QTemporaryDir* g_home = nullptr;

// Turns the event loop until the window has shown its first frame.
void awaitFirstFrame(QQuickWindow* window) {
    bool swapped = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer limit;
    limit.start();
    while (!swapped && limit.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

// A bare Qt Quick window: a filled rectangle, to its first frame.
void bareWindowFirstFrame() {
    QQuickWindow window;
    window.resize(1280, 800);
    window.setColor(Qt::black);
    auto* fill = new QQuickItem(window.contentItem());
    fill->setSize(QSizeF(1280, 800));
    window.show();
    awaitFirstFrame(&window);
}

void BM_BareWindowPlusLibraryLoad(benchmark::State& state) {
    AppServices services;
    for (auto _ : state) {
        bareWindowFirstFrame();
        LibraryStore store;
        store.init();
        benchmark::DoNotOptimize(store.entries().size());
    }
}
BENCHMARK(BM_BareWindowPlusLibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainWindowFirstFrame(benchmark::State& state) {
    AppServices services;
    for (auto _ : state) {
        VantilePlexApp app({QStringLiteral("vantile-app")});
        app.setInitialWindowSize(QSize(1280, 800));
        if (!app.showMainWindow()) state.SkipWithError("the main window did not load");
        awaitFirstFrame(app.mainWindow());
        benchmark::DoNotOptimize(app.store()->entries().size());
    }
}
BENCHMARK(BM_MainWindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The process's resident memory now, in MiB.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double fileMiB(const QString& path) { return double(QFileInfo(path).size()) / (1024.0 * 1024.0); }

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // the keychain answers at once
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    g_home = &home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());

    // The library and a folder, so the window opens on the Home page.
    QString libraryPath;
    {
        AppServices services;
        const QString films = home.path() + QStringLiteral("/Films");
        QDir().mkpath(films);
        Persistence::saveBookmark(QUrl::fromLocalFile(films));
        // Without artwork addresses: the warm-up would fetch them from the network.
        LibraryDocument library = generatedLibrary();
        for (MediaEntry& entry : library.entries) {
            entry.poster.reset();
            entry.backdrop.reset();
            entry.logo.reset();
        }
        Persistence::save(library);
        Persistence::flush();
        libraryPath = Persistence::supportDirectory() + QLatin1Char('/') + Persistence::libraryFile;
    }

    // The first start-up of the process, before the benchmarks run theirs.
    double before = 0, after = 0;
    {
        AppServices services;
        before = residentMiB();
        VantilePlexApp vantile({QStringLiteral("vantile-app")});
        vantile.setInitialWindowSize(QSize(1280, 800));
        vantile.showMainWindow();
        awaitFirstFrame(vantile.mainWindow());
        after = residentMiB();
    }
    char memory[240];
    std::snprintf(memory, sizeof memory,
                  "resident memory after start-up: %.1f MiB (+%.1f MiB for the application), library files %.1f MiB",
                  after, after - before, fileMiB(libraryPath));
    return runBenchmarks(argc, argv, {{"BM_MainWindowFirstFrame/iterations:5", "BM_BareWindowPlusLibraryLoad/iterations:5", 1.5, 0, 0}},
                         {memory});
}
