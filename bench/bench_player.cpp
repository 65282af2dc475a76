// Time to the first video frame of a local 1080p H.264 clip, from presenting it (a fresh window,
// video surface and controller, then open) to the first frame libmpv rendered into the surface,
// beside `mpv --vo=gpu --frames=1` on the same clip in the same run (a whole process: start, window,
// first frame, exit). Seek to frame: an exact seek 60 s ahead to the next rendered frame, beside
// `mpv --vo=gpu --frames=1 --start=60`. The references name the X11 EGL context, which mpv does
// not pick by itself on a software renderer. Needs an X display (run under xvfb-run); the references
// need the mpv program.

#include "BenchSupport.h"
#include "platform/core/UserDefaults.h"
#include "player/PlaybackController.h"
#include "player/VideoSurface.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>

namespace {

QString clipPath;

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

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
        spinUntil([] { return false; }, 50);
        surface->setController(nullptr);
    }
};

void BM_FirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Presentation p;
        QElapsedTimer timer;
        timer.start();
        p.present();
        if (!spinUntil([&] { return p.frames > 0; }, 30000)) {
            state.SkipWithError("no frame rendered");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_SeekToFrame(benchmark::State& state) {
    for (auto _ : state) {
        Presentation p;
        p.present();
        if (!spinUntil([&] { return p.frames > 0 && p.controller.timePosition() > 0; }, 30000)) {
            state.SkipWithError("no frame rendered");
            return;
        }
        const double target = p.controller.timePosition() + 60;
        QElapsedTimer timer;
        timer.start();
        const int before = p.frames;
        p.controller.seek(target);
        if (!spinUntil([&] { return p.frames > before && p.controller.timePosition() >= target - 0.05; }, 30000)) {
            state.SkipWithError("the seek rendered no frame");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void runMpv(benchmark::State& state, const QStringList& extra) {
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        state.SkipWithError("the mpv program is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(mpv, QStringList{"--no-config", "--vo=gpu", "--gpu-context=x11egl", "--frames=1", "--msg-level=all=error,cplayer=info"} + extra +
                               QStringList{clipPath});
        // Without a sound card mpv ends with status 2 after its frame; the frame is what counts.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            !process.readAllStandardOutput().contains("VO: [gpu]")) {
            state.SkipWithError("mpv showed no frame");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_MpvFirstFrame(benchmark::State& state) {
    runMpv(state, {});
}

void BM_MpvSeekToFrame(benchmark::State& state) {
    runMpv(state, {"--start=60"});
}

BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpvFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekToFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpvSeekToFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("bench_player: skipped, no X display (run it under xvfb-run)");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    UserDefaults::Instance::Scope defaults{std::make_unique<UserDefaults>(UserDefaults::standardFilePath())};

    clipPath = dir.path() + "/clip-1080p.mkv";
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc2=size=1920x1080:rate=25:duration=75", "-f", "lavfi", "-i", "sine=frequency=440:duration=75",
                  "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", clipPath});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_player: ffmpeg could not make the clip\n");
        return 1;
    }
    return runBenchmarks(argc, argv,
                         {{"BM_FirstFrame/iterations:5/manual_time", "BM_MpvFirstFrame/iterations:5/manual_time", 1.5, 0, 0},
                          {"BM_SeekToFrame/iterations:5/manual_time", "BM_MpvSeekToFrame/iterations:5/manual_time", 1.5, 0, 0}});
}
