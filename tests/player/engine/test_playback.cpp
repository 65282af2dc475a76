// Local clips through a real engine: phases, frames, position, seeks, pause, tracks, captions,
// the end of a file, broken and damaged files, refused addresses and paths.
#include "PlaybackHarness.h"

#include "TestSupport.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Kind = PlaybackController::PhaseKind;
using Phase = PlaybackController::Phase;
using Substitute = PlaybackController::Substitute;

namespace {

QUrl local(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// A provider that answers at once and counts its calls.
PlaybackController::FallbackProvider answering(std::optional<QUrl> url, QString note, int* calls) {
    return [url, note, calls]() -> QCoro::Task<Substitute> {
        ++*calls;
        co_return Substitute{url, note};
    };
}

bool sawAfterPlaying(const QList<Phase>& phases, Kind kind) {
    bool playing = false;
    for (const Phase& phase : phases) {
        if (phase.kind == Kind::Playing)
            playing = true;
        else if (playing && phase.kind == kind)
            return true;
    }
    return false;
}

std::optional<QString> selectedId(const QList<PlaybackController::TrackOption>& tracks) {
    for (const auto& track : tracks)
        if (track.selected) return track.id;
    return std::nullopt;
}

class Playing : public ::testing::Test {
protected:
    void SetUp() override {
        player.open(local(Clips::get().main));
        ASSERT_TRUE(player.waitForPhase(Kind::Playing)) << player.controller().failureMessage().toStdString();
        ASSERT_TRUE(player.waitForPosition(0.2));
    }
    PlaybackController& controller() { return player.controller(); }

    PlayerHarness player;
};

} // namespace

TEST(Playback, OpensPlaysAndDrawsTheClip) {
    PlayerHarness player;
    player.open(local(Clips::get().main));
    EXPECT_EQ(player.controller().phaseKind(), Kind::Opening);
    ASSERT_TRUE(player.waitForPhase(Kind::Playing)) << player.controller().failureMessage().toStdString();
    ASSERT_TRUE(player.waitForPosition(0.5));
    EXPECT_NEAR(player.controller().duration(), 20, 0.5);
    EXPECT_NEAR(player.controller().positionTotal(), 20, 0.5);
    EXPECT_FALSE(player.controller().paused());
    EXPECT_GT(player.progressCalls, 0);
    EXPECT_NEAR(player.lastProgressTotal, 20, 0.5);
    EXPECT_EQ(player.surface().drawableSize(), QSize(320, 240));
    EXPECT_TRUE(spinUntil([&] { return looksColourful(player.grab()); }, 10000)) << "the window stays black";
    EXPECT_EQ(player.finishedCalls, 0);
}

// Items above the surface (the player's chrome) draw over the video.
TEST(Playback, ItemsAboveTheSurfaceDrawOverTheVideo) {
    PlayerHarness player;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { x: 20; y: 180; width: 120; height: 40; color: '#123456' }",
                      QUrl());
    std::unique_ptr<QQuickItem> chrome(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(chrome) << component.errorString().toStdString();
    chrome->setParentItem(player.window().contentItem());
    player.open(local(Clips::get().main));
    ASSERT_TRUE(player.waitForPhase(Kind::Playing));
    ASSERT_TRUE(spinUntil([&] { return looksColourful(player.grab()); }, 10000));
    const QImage image = player.grab();
    const qreal ratio = player.window().effectiveDevicePixelRatio();
    EXPECT_EQ(QColor(image.pixel(QPoint(80, 200) * ratio)), QColor(0x123456));
    EXPECT_NE(QColor(image.pixel(QPoint(200, 60) * ratio)), QColor(0x123456));
}

// A new presentation on the same surface: the old engine stops and lets go of its render
// context, the new one gets a context of its own and plays.
TEST(Playback, ASurfaceMovesToTheNextPresentationsEngine) {
    PlayerHarness player;
    player.open(local(Clips::get().main));
    ASSERT_TRUE(player.waitForPhase(Kind::Playing));
    ASSERT_TRUE(player.waitForPosition(0.3));

    PlaybackController next;
    int finished = 0;
    next.open(local(Clips::get().shortClip), 0, 0, nullptr, nullptr, [&] { ++finished; });
    player.controller().stop();
    player.surface().setController(&next);
    ASSERT_TRUE(spinUntil([&] { return next.phaseKind() == Kind::Playing; }, 20000))
        << next.failureMessage().toStdString();
    EXPECT_TRUE(spinUntil([&] { return next.timePosition() > 0.3; }, 10000));
    EXPECT_TRUE(looksColourful(player.grab()));
    EXPECT_TRUE(spinUntil([&] { return finished == 1; }, 20000));
    next.stop();
    player.surface().setController(&player.controller());
    player.window().update();
    spinFor(50);
}

// The request waits until the surface is in a window and its render context exists; it then
// starts at the requested position.
TEST(Playback, LoadsAPendingRequestOnceTheSurfaceIsReady) {
    preparePlayback();
    PlaybackController controller;
    int finished = 0;
    controller.open(local(Clips::get().main), 6.5, 0, {}, nullptr, [&] { ++finished; });
    EXPECT_EQ(controller.phaseKind(), Kind::Opening);
    EXPECT_FALSE(controller.hasEngine());

    QQuickWindow window;
    window.resize(160, 120);
    auto* surface = new VideoSurface(window.contentItem());
    surface->setSize(QSizeF(160, 120));
    surface->setController(&controller);
    spinFor(500);
    // No render pass yet, so nothing may be loaded.
    EXPECT_EQ(controller.phaseKind(), Kind::Opening) << "loaded before the render context existed";
    window.show();
    ASSERT_TRUE(spinUntil([&] { return controller.phaseKind() == Kind::Playing; }, 20000));
    ASSERT_TRUE(spinUntil([&] { return controller.timePosition() > 0; }));
    EXPECT_GE(controller.timePosition(), 6.4);
    EXPECT_LT(controller.timePosition(), 10);
    controller.stop();
    window.update();
    spinFor(50);
}

// The framebuffer follows the item's pixel size through the size guard; each accepted change is
// reported once.
TEST(Playback, TheSurfaceReportsEachAcceptedSizeOnce) {
    PlayerHarness player(QSize(640, 480));
    player.open(local(Clips::get().main));
    ASSERT_TRUE(player.waitForPhase(Kind::Playing));
    VideoSurface& surface = player.surface();
    SignalCount reports(&surface, &VideoSurface::drawableSizeChanged);
    const qreal ratio = player.window().effectiveDevicePixelRatio();
    const struct {
        QSizeF points;
        QSize expected;
        int reports;
    } steps[] = {
        {{1, 500}, {640, 480}, 0},
        {{640, 360}, (QSizeF(640, 360) * ratio).toSize(), 1},
        {{640, 360}, (QSizeF(640, 360) * ratio).toSize(), 1},
        {{500, 1}, (QSizeF(640, 360) * ratio).toSize(), 1},
        {{320, 200}, (QSizeF(320, 200) * ratio).toSize(), 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.points.width());
        surface.setSize(step.points);
        spinUntil([&] { return surface.drawableSize() == step.expected; }, 3000);
        spinFor(200);
        EXPECT_EQ(surface.drawableSize(), step.expected);
        EXPECT_EQ(reports.count(), step.reports);
    }
    EXPECT_EQ(player.controller().phaseKind(), Kind::Playing);
}

TEST_F(Playing, PauseAndPlayAreExplicitNeverToggles) {
    controller().pause();
    ASSERT_TRUE(spinUntil([&] { return controller().paused(); }, 5000));
    controller().pause();
    spinFor(300);
    EXPECT_TRUE(controller().paused()) << "a second pause resumed playback";
    const double stoppedAt = controller().timePosition();
    spinFor(300);
    EXPECT_NEAR(controller().timePosition(), stoppedAt, 0.05);

    controller().play();
    ASSERT_TRUE(spinUntil([&] { return !controller().paused(); }, 5000));
    controller().play();
    spinFor(300);
    EXPECT_FALSE(controller().paused()) << "a second play paused playback";
    EXPECT_TRUE(player.waitForPosition(stoppedAt + 0.3, 5000));

    controller().togglePause();
    EXPECT_TRUE(spinUntil([&] { return controller().paused(); }, 5000));
    controller().togglePause();
    EXPECT_TRUE(spinUntil([&] { return !controller().paused(); }, 5000));
    EXPECT_EQ(controller().phaseKind(), Kind::Playing);
}

TEST_F(Playing, SeeksLandOnTheTargetAndScrubsNearIt) {
    controller().pause();
    controller().seek(12.5);
    EXPECT_TRUE(spinUntil([&] { return std::abs(controller().timePosition() - 12.5) < 0.05; }, 10000))
        << controller().timePosition();
    controller().scrub(5.3);
    // Key frames are a second apart.
    EXPECT_TRUE(spinUntil([&] { return std::abs(controller().timePosition() - 5.3) < 1.05; }, 10000))
        << controller().timePosition();
    controller().seek(-4);
    EXPECT_TRUE(spinUntil([&] { return controller().timePosition() < 0.05; }, 10000))
        << controller().timePosition();
}

TEST_F(Playing, ListsAndSelectsTracks) {
    const auto audio = controller().tracks(QStringLiteral("audio"));
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0].name, QStringLiteral("eng"));
    EXPECT_EQ(audio[0].lang, QStringLiteral("eng"));
    EXPECT_EQ(audio[1].lang, QStringLiteral("fre"));
    ASSERT_EQ(controller().tracks(QStringLiteral("sub")).size(), 2);
    EXPECT_FALSE(controller().subtitlesOn());

    controller().selectAudioTrack(audio[1].id);
    EXPECT_TRUE(spinUntil([&] { return selectedId(controller().tracks("audio")) == audio[1].id; }, 5000));

    const auto subs = controller().tracks(QStringLiteral("sub"));
    controller().selectSubtitleTrack(subs[0].id);
    EXPECT_TRUE(spinUntil([&] { return selectedId(controller().tracks("sub")) == subs[0].id; }, 5000));
    EXPECT_TRUE(controller().subtitlesOn());
    controller().selectSubtitleTrack(std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return !controller().subtitlesOn(); }, 5000));
}

TEST_F(Playing, VolumeAndMute) {
    EXPECT_FALSE(controller().isMuted());
    controller().toggleMute();
    EXPECT_TRUE(controller().isMuted());
    controller().toggleMute();
    EXPECT_FALSE(controller().isMuted());
    controller().setVolume(145);
    controller().nudgeVolume(10);
    EXPECT_DOUBLE_EQ(controller().volume(), 150);
    controller().setVolume(5);
    controller().nudgeVolume(-10);
    EXPECT_DOUBLE_EQ(controller().volume(), 0);
}

// A short jump back shows captions in the audio's language until the old position is passed.
TEST_F(Playing, CaptionCatchUpAfterAShortJumpBack) {
    const auto audio = controller().tracks(QStringLiteral("audio"));
    const auto subs = controller().tracks(QStringLiteral("sub"));
    ASSERT_EQ(subs.size(), 2);
    controller().selectAudioTrack(audio[1].id);
    controller().seek(14);
    ASSERT_TRUE(spinUntil([&] { return controller().timePosition() >= 14; }, 10000));
    const double from = controller().timePosition();

    controller().seek(from - 11);
    ASSERT_TRUE(spinUntil([&] { return selectedId(controller().tracks("sub")) == subs[1].id; }, 5000))
        << "the French captions did not come on";
    controller().seek(from + 1);
    EXPECT_TRUE(spinUntil([&] { return !controller().subtitlesOn(); }, 10000))
        << "the captions stayed on past the old position";

    // The user's own captions stay as they are.
    controller().selectSubtitleTrack(subs[0].id);
    ASSERT_TRUE(spinUntil([&] { return controller().subtitlesOn(); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return controller().timePosition() >= from + 1; }, 10000));
    const double later = controller().timePosition();
    controller().seek(later - 10.5);
    controller().seek(later + 0.5);
    spinFor(500);
    EXPECT_EQ(selectedId(controller().tracks("sub")), subs[0].id);
}

// Only a jump back of 10 to 120 s starts a catch-up (checked here while paused, so positions are
// exact).
TEST_F(Playing, CaptionCatchUpStartsOnlyForJumpsOfTenSecondsAndMore) {
    controller().pause();
    const struct {
        double from, to;
        bool captions;
    } cases[] = {{15, 5.1, false}, {15, 16, false}, {15, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        controller().seek(c.from);
        ASSERT_TRUE(spinUntil([&] { return controller().timePosition() == c.from; }, 10000));
        controller().seek(c.to);
        ASSERT_TRUE(spinUntil([&] { return controller().timePosition() == c.to; }, 10000));
        if (c.captions) {
            EXPECT_TRUE(spinUntil([&] { return controller().subtitlesOn(); }, 5000));
        } else {
            spinFor(400);
            EXPECT_FALSE(controller().subtitlesOn());
        }
    }
}

// With keep-open the end comes as eof-reached, not as an end of the file: reported once, the
// phase and the last frame kept.
TEST_F(Playing, TheEndIsReportedOnceAndKeepsTheLastFrame) {
    controller().seek(18.5);
    ASSERT_TRUE(spinUntil([&] { return player.finishedCalls > 0; }, 15000));
    EXPECT_EQ(controller().phaseKind(), Kind::Playing);
    EXPECT_GT(controller().timePosition(), 19.5);
    EXPECT_TRUE(looksColourful(player.grab()));

    controller().seek(18.5);
    controller().play();
    spinFor(2500);
    EXPECT_EQ(player.finishedCalls, 1);
}

// Files that play to their end finish, with or without video.
TEST(Playback, FilesThatPlayToTheirEndFinish) {
    for (const QString& path : {Clips::get().shortClip, Clips::get().audioOnly}) {
        SCOPED_TRACE(path.toStdString());
        PlayerHarness player(QSize(160, 120));
        player.open(local(path));
        ASSERT_TRUE(player.waitForPhase(Kind::Playing));
        ASSERT_TRUE(spinUntil([&] { return player.finishedCalls > 0; }, 20000));
        spinFor(500);
        EXPECT_EQ(player.controller().phase(), Phase::playing());
        EXPECT_EQ(player.finishedCalls, 1);
        EXPECT_GT(player.progressCalls, 0);
    }
}

// A local file that ends well before its duration has lost its data: it fails with the early-end
// message at once (a reload would end at the same place), and what was played is its progress.
TEST(Playback, ALocalFileThatEndsEarlyFailsWithoutAReload) {
    const struct {
        const char* name;
        QString path;
        double duration;
    } cases[] = {
        {"the first 5 % of a film", DamagedClips::get().truncatedFilm, 120},
        {"an mp4 cut in the middle of its data", DamagedClips::get().truncatedMp4, 60},
        {"a container that runs far past its streams", Clips::get().longSubtitle, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHarness player(QSize(160, 120));
        player.open(local(c.path));
        ASSERT_TRUE(player.waitForPhase(Kind::Failed, 30000))
            << "ended as " << testing::PrintToString(player.controller().phase());
        EXPECT_TRUE(player.phases.contains(Phase::playing()));
        PlaybackController& controller = player.controller();
        EXPECT_NEAR(controller.positionTotal(), c.duration, 0.5);
        EXPECT_LT(controller.timePosition(), c.duration - 10);
        EXPECT_EQ(controller.failureMessage(),
                  PlaybackController::earlyEndMessage(controller.positionTotal(), controller.timePosition()));
        spinFor(1000);
        EXPECT_EQ(player.finishedCalls, 1);
        EXPECT_FALSE(sawAfterPlaying(player.phases, Kind::Opening)) << "the local file was reloaded";
        EXPECT_GT(player.maxProgressPosition, 0.5);
        EXPECT_LT(player.maxProgressPosition, c.duration - 10);
    }
}

// An mp4 whose index points past its end shows no frame and jumps to its end at once: that is the
// engine failing to play it, not the end of the film, and the jump is no progress.
TEST(Playback, AnEndReachedWithoutPlayingIsAFailure) {
    const struct {
        const char* name;
        bool substitute;
        Kind expected;
    } cases[] = {
        {"no substitute", false, Kind::Failed},
        {"the substitute plays", true, Kind::Playing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHarness player(QSize(160, 120));
        int calls = 0;
        player.open(local(DamagedClips::get().brokenIndex), 0, 0,
                    c.substitute ? answering(local(Clips::get().main), {}, &calls) : nullptr);
        ASSERT_TRUE(spinUntil([&] { return player.finishedCalls > 0 || calls > 0; }, 20000));
        ASSERT_TRUE(player.waitForPhase(c.expected));
        spinFor(700);
        PlaybackController& controller = player.controller();
        if (c.substitute) {
            EXPECT_EQ(controller.phase(), Phase::playing());
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(player.finishedCalls, 0);
            // The substitute starts where the file really was, not at the end it jumped to.
            EXPECT_TRUE(player.waitForPosition(0.3));
            EXPECT_LT(controller.timePosition(), 15);
        } else {
            EXPECT_EQ(controller.phase(), Phase::failed("playback failed mid-stream"));
            EXPECT_EQ(player.finishedCalls, 1);
            controller.stop();
            EXPECT_LT(player.maxProgressPosition, 1) << "the jump to the end was reported as progress";
        }
    }
}

TEST(Playback, BrokenFileFailsOrSwitchesToTheSubstituteOnce) {
    struct Case {
        const char* name;
        bool hasProvider;
        std::optional<QString> substitute; // a clip path, "broken" for the broken clip
        QString note;
        Kind expected;
        QString message;
        int finished;
    };
    const Clips& clips = Clips::get();
    const Case cases[] = {
        {"no provider", false, {}, {}, Kind::Failed, "playback failed mid-stream", 1},
        {"no substitute",
         true,
         {},
         "no transcode",
         Kind::Failed,
         "playback failed mid-stream: no transcode",
         1},
        {"substitute plays", true, clips.main, {}, Kind::Playing, {}, 0},
        {"substitute broken too", true, clips.broken, {}, Kind::Failed, "playback failed mid-stream", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHarness player(QSize(160, 120));
        int calls = 0;
        std::optional<QUrl> url;
        if (c.substitute) url = local(*c.substitute);
        player.open(local(clips.broken), 0, 0, c.hasProvider ? answering(url, c.note, &calls) : nullptr);
        ASSERT_TRUE(player.waitForPhase(c.expected));
        spinFor(700);
        EXPECT_EQ(player.controller().phase(),
                  c.expected == Kind::Failed ? Phase::failed(c.message) : Phase::playing());
        EXPECT_EQ(player.finishedCalls, c.finished);
        EXPECT_EQ(calls, c.hasProvider ? 1 : 0);
    }
}

// Only file, http and https addresses reach the engine, and of local paths only regular files;
// anything else fails as an engine error.
TEST(Playback, RefusesOtherAddressSchemesAndPathsThatAreNotFiles) {
    // A folder holding a clip (the engine would play its files), a link to it, a FIFO (the engine
    // would wait on it) and a device.
    QTemporaryDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/Film.mkv");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(Clips::get().main, folder + QStringLiteral("/part1.mkv")));
    const QString folderLink = scratch.path() + QStringLiteral("/Link.mkv");
    ASSERT_TRUE(QFile::link(folder, folderLink));
    const QString fifo = scratch.path() + QStringLiteral("/pipe.mkv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Schemes the engine itself would open, playing the clip, come first.
    const QUrl addresses[] = {
        QUrl("edl://" + Clips::get().main),
        QUrl("mf://" + Clips::get().main),
        QUrl("ftp://127.0.0.1/clip.mkv"),
        QUrl("smb://server/share/clip.mkv"),
        QUrl("data:video/mp4;base64,AAAA"),
        QUrl("about:blank"),
        QUrl("http:///no-host"),
        QUrl("file:"),
        QUrl("relative/clip.mkv"),
        local(folder),
        local(folderLink),
        local(fifo),
        local(QStringLiteral("/dev/zero")),
    };
    for (const QUrl& address : addresses) {
        SCOPED_TRACE(address.toString().toStdString());
        PlayerHarness player(QSize(160, 120));
        player.open(address);
        ASSERT_TRUE(player.waitForPhase(Kind::Failed));
        EXPECT_EQ(player.controller().failureMessage(), QStringLiteral("playback failed mid-stream"));
        EXPECT_EQ(player.finishedCalls, 1);
        EXPECT_FALSE(sawAfterPlaying(player.phases, Kind::Playing));
        EXPECT_EQ(player.progressCalls, 0);
    }
    // A substitute with such an address or path is refused the same way.
    for (const QUrl& substitute : {QUrl("ftp://127.0.0.1/x.mkv"), local(folder)}) {
        SCOPED_TRACE(substitute.toString().toStdString());
        PlayerHarness player(QSize(160, 120));
        int calls = 0;
        player.open(local(Clips::get().broken), 0, 0, answering(substitute, {}, &calls));
        ASSERT_TRUE(player.waitForPhase(Kind::Failed));
        EXPECT_EQ(player.controller().failureMessage(), QStringLiteral("playback failed mid-stream"));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(player.finishedCalls, 1);
    }
    // A link to a clip is a file and plays.
    const QString fileLink = scratch.path() + QStringLiteral("/clip-link.mkv");
    ASSERT_TRUE(QFile::link(Clips::get().main, fileLink));
    PlayerHarness player(QSize(160, 120));
    player.open(local(fileLink));
    EXPECT_TRUE(player.waitForPhase(Kind::Playing)) << player.controller().failureMessage().toStdString();
}

TEST_F(Playing, StopReportsOnceMoreThenNothing) {
    ASSERT_TRUE(player.waitForPosition(0.5));
    const int before = player.progressCalls;
    controller().stop();
    EXPECT_EQ(player.progressCalls, before + 1);
    EXPECT_FALSE(controller().hasEngine());
    EXPECT_EQ(controller().phaseKind(), Kind::Playing);
    const double position = controller().timePosition();
    spinFor(800);
    EXPECT_EQ(player.progressCalls, before + 1);
    EXPECT_EQ(player.finishedCalls, 0);
    EXPECT_EQ(controller().timePosition(), position);
    // Controls without an engine do nothing and read their defaults.
    controller().seek(3);
    controller().pause();
    EXPECT_DOUBLE_EQ(controller().volume(), 100);
    EXPECT_FALSE(controller().isMuted());
    EXPECT_TRUE(controller().tracks("audio").isEmpty());
}
