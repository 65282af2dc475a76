// The player on a local 1080p H.264 clip, each figure beside a reference of the same kind in the
// same run:
// - launch: `vantile-app -autoplay CLIP` from launch to the clip's first pixels on screen, beside
//   `mpv CLIP` (in a window of the player's size, 1280 x 720) the same way; both cold processes.
// - presentation: in this running process, a fresh player window, video surface and controller
//   opening the clip, to its first pixels on screen; beside a bare program of ours that is already
//   running and does the same with libmpv's render API alone (a plain window, libmpv, a render
//   context).
// - seek: an exact seek 60 s ahead in an open player to the next frame drawn there, in both.
// - playing: the CPU time of the whole `vantile-app -autoplay CLIP` process (a first launch, the
//   main window on its welcome page behind the player) over the same seconds of a 20 s 1080p
//   clip at 30 frames a second, beside `mpv CLIP` in a window of the player's size; counted from
//   a moment after the first pixels show, from /proc/<pid>/stat (user + system, every thread).
// The clip carries a magenta square at its centre; "on screen" is when the X server shows it at
// the centre of a window that was not there before. Needs an X display (run under xvfb-run) and
// the mpv program. The references name the X11 EGL context, which mpv does not pick by itself
// on a software renderer.

#include "BenchSupport.h"
#include "platform/core/UserDefaults.h"
#include "player/PlaybackController.h"
#include "player/VideoSurface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

QString clipPath;
QString appHome;

// Turns the event loop, looking every 2 ms, until `done` or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    bool met = false;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!done()) return;
        met = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
    return met;
}

// What the X server shows: whether a top-level window made since the snapshot has the clip's
// magenta square at its centre.
class ScreenWatch {
public:
    ScreenWatch() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_before = topLevels();
    }
    ~ScreenWatch() { xcb_disconnect(m_connection); }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool markerShown() {
        if (!m_root) return false;
        for (const xcb_window_t window : topLevels()) {
            if (m_before.count(window) || !viewable(window)) continue;
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
            if (!geometry) continue;
            const int x = geometry->x + geometry->width / 2 - side / 2;
            const int y = geometry->y + geometry->height / 2 - side / 2;
            const bool large = geometry->width >= 4 * side && geometry->height >= 4 * side;
            std::free(geometry);
            if (large && magentaAt(x, y)) return true;
        }
        return false;
    }

private:
    static constexpr int side = 32;

    std::set<xcb_window_t> topLevels() {
        std::set<xcb_window_t> windows;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree) return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            windows.insert(children[i]);
        std::free(tree);
        return windows;
    }

    bool viewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    }

    // At least three quarters of the square at (x, y) on the root window is magenta.
    bool magentaAt(int x, int y) {
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x),
                                              int16_t(y), side, side, ~0u),
                                nullptr);
        if (!image) return false;
        const uint8_t* pixels = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        int magenta = 0;
        if (length == side * side * 4) { // 32 bits a pixel: blue, green, red, unused
            for (int i = 0; i < side * side; ++i) {
                const uint8_t* p = pixels + 4 * i;
                if (p[2] > 180 && p[1] < 90 && p[0] > 180) ++magenta;
            }
        }
        std::free(image);
        return magenta * 4 >= side * side * 3;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::set<xcb_window_t> m_before;
};

// --- in this process -----------------------------------------------------------------------

struct Presentation {
    QQuickWindow window;
    VideoSurface* surface = nullptr;
    PlaybackController controller;
    int frames = 0;

    Presentation() {
        window.resize(1280, 720);
        surface = new VideoSurface(window.contentItem());
        surface->setSize(QSizeF(1280, 720));
        QObject::connect(surface, &VideoSurface::frameRendered, surface, [this] { ++frames; });
    }
    void present() {
        surface->setController(&controller);
        window.show();
        controller.open(QUrl::fromLocalFile(clipPath), 0, 0, nullptr, nullptr, nullptr);
    }
    ~Presentation() {
        controller.stop();
        window.update();
        waitFor([] { return false; }, 50);
        surface->setController(nullptr);
    }
};

// A fresh presentation to its first pixels on screen; false when none showed.
bool presentOnce(double& ms) {
    ScreenWatch screen;
    Presentation p;
    QElapsedTimer timer;
    timer.start();
    p.present();
    if (!waitFor([&] { return screen.markerShown(); }, 30000)) return false;
    ms = double(timer.nsecsElapsed()) / 1e6;
    return true;
}

void BM_Presentation(benchmark::State& state) {
    double ms = 0;
    presentOnce(ms); // the first presentation of the process, untimed
    for (auto _ : state) {
        if (!presentOnce(ms)) {
            state.SkipWithError("the clip did not show");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}

void BM_Seek(benchmark::State& state) {
    for (auto _ : state) {
        Presentation p;
        p.present();
        if (!waitFor([&] { return p.frames > 0 && p.controller.timePosition() > 0; }, 30000)) {
            state.SkipWithError("no frame rendered");
            return;
        }
        const double target = p.controller.timePosition() + 60;
        QElapsedTimer timer;
        timer.start();
        const int before = p.frames;
        p.controller.seek(target);
        if (!waitFor([&] { return p.frames > before && p.controller.timePosition() >= target - 0.05; },
                     30000)) {
            state.SkipWithError("the seek rendered no frame");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// --- the bare libmpv program, already running ---------------------------------------------

class BareLibmpv {
public:
    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VANTILE_BENCH_LIBMPV_RENDER), {clipPath});
        return m_process.waitForStarted(10000) && answer(30000).startsWith("ready");
    }
    ~BareLibmpv() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    void send(const char* command) {
        m_process.write(QByteArray(command) + '\n');
        m_process.waitForBytesWritten(5000);
    }
    // The next line it answers, trimmed; empty when none came in time.
    QByteArray answer(int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            const int left = timeoutMs - int(timer.elapsed());
            if (left <= 0 || !m_process.waitForReadyRead(left)) break;
        }
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }
    // The time of an answer "<word> <ms>", or -1.
    double answerMs(const char* word, int timeoutMs) {
        const QByteArray line = answer(timeoutMs);
        if (!line.startsWith(word)) return -1;
        bool ok = false;
        const double ms = line.mid(qstrlen(word)).trimmed().toDouble(&ok);
        return ok ? ms : -1;
    }
    bool close() {
        send("close");
        return answer(30000) == "closed";
    }

private:
    QProcess m_process;
};

BareLibmpv* bare = nullptr;

bool barePresentOnce(double& ms) {
    ScreenWatch screen;
    QElapsedTimer timer;
    timer.start();
    bare->send("present");
    const bool shown = waitFor([&] { return screen.markerShown(); }, 30000);
    ms = double(timer.nsecsElapsed()) / 1e6;
    const bool playing = bare->answerMs("playing", 30000) >= 0;
    return bare->close() && shown && playing;
}

void BM_BarePresentation(benchmark::State& state) {
    double ms = 0;
    if (!bare) {
        state.SkipWithError("the bare libmpv program did not start");
        return;
    }
    barePresentOnce(ms); // its first presentation, untimed
    for (auto _ : state) {
        if (!barePresentOnce(ms)) {
            state.SkipWithError("the clip did not show");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}

void BM_BareSeek(benchmark::State& state) {
    if (!bare) {
        state.SkipWithError("the bare libmpv program did not start");
        return;
    }
    for (auto _ : state) {
        bare->send("present");
        const bool playing = bare->answerMs("playing", 30000) >= 0;
        double ms = -1;
        if (playing) {
            bare->send("seek");
            ms = bare->answerMs("seeked", 30000);
        }
        if (!bare->close() || ms < 0) {
            state.SkipWithError("the seek drew no frame");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}

// --- cold processes ------------------------------------------------------------------------

// A launch of `argv` to the clip's first pixels on screen; false when they did not show.
bool launchOnce(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                double& ms) {
    ScreenWatch screen;
    BenchProcess process;
    BenchProcess::Options options;
    options.environment = environment;
    QElapsedTimer timer;
    timer.start();
    if (!process.start(argv, options)) return false;
    const bool shown = waitFor(
        [&] {
            process.wait(0);
            return !process.running() || screen.markerShown();
        },
        60000);
    ms = double(timer.nsecsElapsed()) / 1e6;
    const bool ran = process.running();
    process.stop();
    return shown && ran;
}

void BM_Launch(benchmark::State& state, const std::vector<std::string>& argv,
               const std::vector<std::string>& environment) {
    double ms = 0;
    launchOnce(argv, environment, ms); // the files in the page cache, untimed
    for (auto _ : state) {
        if (!launchOnce(argv, environment, ms)) {
            state.SkipWithError("the clip did not show");
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}

// --- CPU while playing ----------------------------------------------------------------------

QString playingClipPath;

// User + system CPU time of a process in ms, or -1.
double cpuMs(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = file.readAll();
    // The fields after the command's closing parenthesis, from the state (field 3) on.
    const int close = line.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

constexpr int playingSettleMs = 2000;
constexpr int playingMeasureMs = 10000;

// The CPU time `argv` spends over the measured seconds of the clip, or -1 when it did not show.
double playingOnce(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    ScreenWatch screen;
    BenchProcess process;
    BenchProcess::Options options;
    options.environment = environment;
    if (!process.start(argv, options)) return -1;
    const bool shown = waitFor(
        [&] {
            process.wait(0);
            return !process.running() || screen.markerShown();
        },
        60000);
    double used = -1;
    if (shown && process.running()) {
        waitFor([] { return false; }, playingSettleMs);
        const double before = cpuMs(process.pid());
        waitFor([] { return false; }, playingMeasureMs);
        process.wait(0);
        const double after = process.running() ? cpuMs(process.pid()) : -1;
        if (before >= 0 && after >= before) used = after - before;
    }
    process.stop();
    return used;
}

double medianOf(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The application's own folders, a private runtime folder, and a session bus that is not there,
// so the keychain answers at once.
std::vector<std::string> appEnvironment() {
    const std::string home = appHome.toStdString();
    for (const char* sub : {"/data", "/config", "/cache", "/runtime"})
        QDir().mkpath(appHome + QLatin1String(sub));
    QFile::setPermissions(appHome + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return {"XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home + "/runtime",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("bench_player: cannot run without an X display (run it under xvfb-run); no figures");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    UserDefaults::Instance::Scope defaults{std::make_unique<UserDefaults>(UserDefaults::standardFilePath())};
    appHome = dir.path() + QStringLiteral("/app");

    clipPath = dir.path() + "/clip-1080p.mkv";
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-hide_banner",
         "-loglevel",
         "error",
         "-y",
         "-f",
         "lavfi",
         "-i",
         "testsrc2=size=1920x1080:rate=25:duration=75,drawbox=x=800:y=380:w=320:h=320:color=magenta:t=fill",
         "-f",
         "lavfi",
         "-i",
         "sine=frequency=440:duration=75",
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "aac",
         clipPath});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_player: ffmpeg could not make the clip\n");
        return 1;
    }

    playingClipPath = dir.path() + "/clip-1080p30.mkv";
    QProcess playingFfmpeg;
    playingFfmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=1920x1080:rate=30:duration=20,drawbox=x=800:y=380:w=320:h=320:color=magenta:t=fill",
         "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", playingClipPath});
    if (!playingFfmpeg.waitForFinished(600000) || playingFfmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_player: ffmpeg could not make the clip\n");
        return 1;
    }

    BareLibmpv reference;
    if (reference.start())
        bare = &reference;
    else
        std::fprintf(stderr, "bench_player: the bare libmpv program did not start\n");

    const std::string clip = clipPath.toStdString();
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    const std::vector<std::string> mpvArgs = {mpv.isEmpty() ? std::string("mpv") : mpv.toStdString(),
                                              "--no-config",
                                              "--vo=gpu",
                                              "--gpu-context=x11egl",
                                              "--geometry=1280x720",
                                              clip};
    benchmark::RegisterBenchmark("launch/mpv", BM_Launch, mpvArgs, std::vector<std::string>{})
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("launch/vantile-app", BM_Launch,
                                 std::vector<std::string>{VANTILE_APP_BINARY, "-autoplay", clip},
                                 appEnvironment())
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("presentation/bare-libmpv", BM_BarePresentation)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("presentation/vantile", BM_Presentation)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("seek/bare-libmpv", BM_BareSeek)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("seek/vantile", BM_Seek)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

    const std::string playingClip = playingClipPath.toStdString();
    auto playingMeasures = [&] {
        std::vector<double> app, player;
        for (int round = 0; round < 3; ++round) {
            player.push_back(playingOnce({mpvArgs[0], "--no-config", "--vo=gpu", "--gpu-context=x11egl",
                                          "--geometry=1280x720", playingClip},
                                         {}));
            QDir(appHome).removeRecursively(); // a first launch each time
            app.push_back(playingOnce({VANTILE_APP_BINARY, "-autoplay", playingClip}, appEnvironment()));
        }
        auto value = [](double v) { return v < 0 ? std::optional<double>() : std::optional<double>(v); };
        return std::vector<BenchMeasure>{{"playing/vantile-app cpu over 10 s", value(medianOf(app)), "ms",
                                          "playing/mpv cpu over 10 s", value(medianOf(player)), 1.2}};
    };

    return runBenchmarks(argc, argv,
                         {{"launch/vantile-app", "launch/mpv", 1.5, 0, 0},
                          {"presentation/vantile", "presentation/bare-libmpv", 1.5, 0, 0},
                          {"seek/vantile", "seek/bare-libmpv", 1.5, 0, 0}},
                         {}, playingMeasures);
}
