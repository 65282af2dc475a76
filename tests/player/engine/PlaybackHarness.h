#pragma once

#include "player/PlaybackController.h"
#include "player/VideoSurface.h"

#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <memory>
#include <ostream>

// Clips made by ffmpeg once per program, in a scratch folder.
struct Clips {
    // 20 s of test pattern, audio tracks in English and French, subtitle tracks in English and
    // French (none marked default).
    QString main;
    // 3 s of video and audio with a subtitle cue at 55-60 s: the container runs to 60 s.
    QString longSubtitle;
    // 3 s of video and audio that end with the container.
    QString shortClip;
    // 3 s of audio alone.
    QString audioOnly;
    // Text, not a video.
    QString broken;
    // Makes them on first use; fails the test when ffmpeg cannot.
    static const Clips& get();
};

// Damaged copies of real clips, made on first use.
struct DamagedClips {
    // A 120 s film of which only the first 5 % of the bytes are left; its header still says 120 s.
    QString truncatedFilm;
    // A 60 s mp4 with its index at the front, cut in the middle of its data.
    QString truncatedMp4;
    // The same mp4 cut just after its data box begins: its index points past the end.
    QString brokenIndex;

    static const DamagedClips& get();
};

// Clips for where the picture lands, made on first use like the others.
struct PictureClips {
    // 10 s of four flat quadrants, 320 x 240: red at the top left, green at the top right, blue at
    // the bottom left, yellow at the bottom right; a subtitle track (off) with one caption all along.
    QString quadrants;
    // 10 s of one still test picture (320 x 240, lettered, not symmetric), and ffmpeg's own
    // decoding of the clip's first frame as a PNG.
    QString still;
    QString stillFrame;

    static const PictureClips& get();
};

// A window with a video surface over its whole area and a controller attached to it.
class PlayerHarness {
public:
    explicit PlayerHarness(QSize size = QSize(320, 240));
    ~PlayerHarness();

    PlaybackController& controller() { return *m_controller; }
    VideoSurface& surface() { return *m_surface; }
    QQuickWindow& window() { return m_window; }

    // Calls open() with callbacks that count here.
    void open(const QUrl& url, double startAt = 0, double knownDuration = 0,
              PlaybackController::FallbackProvider fallback = {});

    // Waits for the phase (false on timeout).
    bool waitForPhase(PlaybackController::PhaseKind kind, int timeoutMs = 20000);
    bool waitForPosition(double atLeast, int timeoutMs = 20000);
    // The window's picture.
    QImage grab();

    int finishedCalls = 0;
    int progressCalls = 0;
    double lastProgressPosition = -1;
    double lastProgressTotal = -1;
    double maxProgressPosition = -1;
    // The phases in the order they were taken.
    QList<PlaybackController::Phase> phases;

private:
    QQuickWindow m_window;
    VideoSurface* m_surface;
    std::unique_ptr<PlaybackController> m_controller;
};

// Sets the "C" numeric locale and OpenGL for the scene graph; call before the first window.
void preparePlayback();

// The X server the suite runs under rather than the offscreen platform, so window states and
// OpenGL are real: set for every program that includes this, before the application object.
[[maybe_unused]] inline const bool playbackOnTheXServer = [] {
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    return true;
}();

// Keeps a picture for looking at in $VANTILE_SHOTS, when set.
void keepShot(const QImage& image, const QString& name);

// Whether an image has a clearly coloured (neither black nor grey) pixel in a good share of it.
bool looksColourful(const QImage& image);

// Phases in test messages: "failed(the stream didn't start)".
void PrintTo(const PlaybackController::Phase& phase, std::ostream* out);
