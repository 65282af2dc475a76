// The engine's rules that need no running engine: formats, address and token handling, the size
// guard, crop modes, the option table, and a controller before and after its engine.
#include "player/PlaybackController.h"
#include "player/VideoSurface.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Kind = PlaybackController::PhaseKind;
using Phase = PlaybackController::Phase;
using Crop = PlaybackController::CropMode;

// Each case holds two things at once: the exact text, and that reading the text back gives the
// identical double. 0.1 + 0.2 needs all seventeen digits for that, whole values still end in ".0",
// and 1e7 must not turn into exponent notation.
TEST(EngineFormats, PositionsAreShortestRoundTripWithAFraction) {
    const std::pair<double, const char*> cases[] = {
        {754.5, "754.5"},    {90, "90.0"},       {1.5, "1.5"},
        {0, "0.0"},          {3000.7, "3000.7"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e7, "10000000.0"}, {12.25, "12.25"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(PlaybackController::formatPosition(value), QString::fromLatin1(text)) << value;
        // Exact comparison of doubles is intended. A format cut to fewer digits would still pass
        // for 754.5 but would lose the last digit of 0.1 + 0.2.
        EXPECT_EQ(PlaybackController::formatPosition(value).toDouble(), value);
    }
}

TEST(EngineFormats, EarlyEndsNameTheMissingWholeSeconds) {
    EXPECT_EQ(PlaybackController::earlyEndMessage(3600, 3000.7),
              "the stream ended 599s early and couldn't be recovered");
    EXPECT_EQ(PlaybackController::earlyEndMessage(60, 3.2),
              "the stream ended 56s early and couldn't be recovered");
    EXPECT_EQ(PlaybackController::earlyEndMessage(100.9, 89.0),
              "the stream ended 11s early and couldn't be recovered");
}

// Two phases are equal only when both the kind and its payload match, so a buffering phase with a
// new fraction or a failure with a new message counts as a different phase. A default-constructed
// Phase equals idle().
TEST(EngineFormats, PhasesCompareByKindAndPayload) {
    EXPECT_EQ(Phase::buffering(0.5), Phase::buffering(0.5));
    EXPECT_NE(Phase::buffering(0.5), Phase::buffering(-1));
    EXPECT_EQ(Phase::failed("a"), Phase::failed("a"));
    EXPECT_NE(Phase::failed("a"), Phase::failed("b"));
    EXPECT_NE(Phase::playing(), Phase::opening());
    EXPECT_EQ(Phase::idle(), Phase());
}

TEST(EngineAddresses, OnlyFileAndWebAddressesArePlayable) {
    const std::pair<const char*, bool> cases[] = {
        {"file:///media/film.mkv", true},
        {"http://10.0.0.2:32400/a.mkv", true},
        {"https://plex.example/a.mkv", true},
        {"HTTP://10.0.0.2/a.mkv", true},
        {"ftp://host/a.mkv", false},
        {"edl:///media/film.mkv", false},
        {"mf:///media/*.png", false},
        {"av://lavfi:testsrc", false},
        {"data:video/mp4;base64,AA", false},
        {"http:///a.mkv", false},
        {"file:", false},
        {"relative/a.mkv", false},
        {"", false},
    };
    for (const auto& [address, playable] : cases)
        EXPECT_EQ(PlaybackController::isPlayableAddress(QUrl(QString::fromLatin1(address))), playable)
            << address;
}

// The name matches in either case and may be followed by "=", ": " or "%3D"; the value ends at "&"
// or a space. The mask is always ten characters, so "abc" and "abc123" look alike afterwards, and
// a line with two tokens has both replaced.
TEST(EngineAddresses, LogLinesHaveTheirTokensMasked) {
    const std::pair<const char*, const char*> cases[] = {
        {"Opening http://h/a.mkv?X-Plex-Token=abc123&x=1",
         "Opening http://h/a.mkv?X-Plex-Token=xxxxxxxxxx&x=1"},
        {"header X-Plex-Token: abc123", "header X-Plex-Token: xxxxxxxxxx"},
        {"x-plex-token=abc def", "x-plex-token=xxxxxxxxxx def"},
        {"url X-Plex-Token%3Dabc123", "url X-Plex-Token%3Dxxxxxxxxxx"},
        {"a=1&X-Plex-Token=one&X-Plex-Token=two", "a=1&X-Plex-Token=xxxxxxxxxx&X-Plex-Token=xxxxxxxxxx"},
        {"no secret here", "no secret here"},
    };
    for (const auto& [line, masked] : cases)
        EXPECT_EQ(PlaybackController::maskTokens(QString::fromLatin1(line)), QString::fromLatin1(masked));
}

// One bad dimension rejects the whole size and keeps the previous one; width and height are never
// mixed from two sizes. Accepted values lose their fraction, so 640.7 x 360.2 becomes 640 x 360,
// while 1.9 is refused instead of being rounded up to 2.
TEST(VideoSurfaceGuard, RefusesSizesUnderTwoPixels) {
    // This size differs from each accepted result in the table, so a fallback cannot be mistaken
    // for a conversion.
    const QSize previous(1280, 720);
    // NaN and infinity need care because a comparison with NaN is false, so a plain "less than 2"
    // test would let it through, and infinity passes a lower bound. Converting either to int is
    // undefined behavior.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double w, h;
        QSize expected;
    } cases[] = {
        {1, 800, previous},
        {1.9, 800, previous},
        {800, 1.9, previous},
        {0, 0, previous},
        {-4, 300, previous},
        {nan, 300, previous},
        {300, inf, previous},
        {2, 2, QSize(2, 2)},
        {640.7, 360.2, QSize(640, 360)},
        {1920, 1080, QSize(1920, 1080)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoSurface::guardedSize(c.w, c.h, previous), c.expected) << c.w << " x " << c.h;
}

// Names are compared as a list, so adding, dropping or moving an option fails here and needs this
// list changed too.
TEST(EngineOptions, TheTableInItsOrder) {
    const QStringList plain{"vo",
                            "hwdec",
                            "cache",
                            "demuxer-max-bytes",
                            "demuxer-max-back-bytes",
                            "demuxer-readahead-secs",
                            "stream-lavf-o",
                            "network-timeout",
                            "keep-open",
                            "hr-seek",
                            "input-default-bindings",
                            "osc",
                            "ytdl",
                            "load-scripts"};
    QStringList names;
    for (const auto& option : PlaybackController::engineOptions(false))
        names.append(option.first);
    EXPECT_EQ(names, plain);
    const auto options = PlaybackController::engineOptions(false);
    // The indexes follow the list above: 0 is "vo", 1 "hwdec", 3 "demuxer-max-bytes" and 6
    // "stream-lavf-o".
    EXPECT_EQ(options[0].second, "libmpv");
    EXPECT_EQ(options[1].second, "auto-safe");
    EXPECT_EQ(options[3].second, "256MiB");
    EXPECT_EQ(options[6].second, "reconnect=1,reconnect_streamed=1,reconnect_delay_max=5");

    // Standard-definition output goes after "hwdec" and before "cache".
    const auto sd = PlaybackController::engineOptions(true);
    // Fatal on mismatch, because the indexes below would otherwise read wrong or absent entries.
    // The three added options sit at 2 to 4 and push "cache" from 2 to 5.
    ASSERT_EQ(sd.size(), options.size() + 3);
    EXPECT_EQ(sd[2], (PlaybackController::EngineOption{"target-trc", "gamma2.2"}));
    EXPECT_EQ(sd[3], (PlaybackController::EngineOption{"target-prim", "bt.601-525"}));
    EXPECT_EQ(sd[4], (PlaybackController::EngineOption{"video-output-levels", "limited"}));
    EXPECT_EQ(sd[5].first, "cache");
}

// The raw text is the form that is stored and must survive a round trip; the label is only for
// display. Changing a raw text would make values already stored under it unknown.
TEST(CropModes, RawTextsLabelsAndCycle) {
    const struct {
        Crop mode;
        const char* raw;
        const char* label;
    } cases[] = {
        {Crop::Fit, "fit", "Fit"},
        {Crop::Fill, "fill", "Fill (crop to window)"},
        {Crop::ZoomTo43, "zoomTo43", "Zoom to 4:3"},
        {Crop::Force43, "force43", "Force 4:3"},
        {Crop::Force169, "force169", "Force 16:9"},
        {Crop::Force235, "force235", "Force 2.35:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybackController::cropModeRaw(c.mode), c.raw);
        EXPECT_EQ(PlaybackController::cropModeFromRaw(c.raw), c.mode);
        EXPECT_EQ(PlaybackController::cropModeLabel(c.mode), c.label);
    }
    // Raw texts are case-sensitive, so the label "Fit" is not accepted in place of "fit".
    EXPECT_EQ(PlaybackController::cropModeFromRaw("Fit"), std::nullopt);

    PlaybackController controller;
    // Starting from the last mode shows the wrap to the first one, and setting it explicitly keeps
    // the result independent of the stored default.
    controller.setCrop(Crop::Force235);
    controller.cycleCrop();
    EXPECT_EQ(controller.crop(), Crop::Fit);
    controller.cycleCrop();
    EXPECT_EQ(controller.crop(), Crop::Fill);
}

// Unknown texts and values that are not texts fall back to Fit. That fallback holds only while
// CRT::video() is off; with it on, the CRT test expects ZoomTo43 instead.
TEST(CropModes, NewControllersStartInTheStoredDefault) {
    auto& defaults = UserDefaults::standard();
    const std::pair<QVariant, Crop> cases[] = {
        {QVariant(), Crop::Fit},
        {QString("fill"), Crop::Fill},
        {QString("force169"), Crop::Force169},
        {QString("nonsense"), Crop::Fit},
        {true, Crop::Fit},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.set("defaultCropMode", stored);
        EXPECT_EQ(PlaybackController().crop(), expected) << stored.toString().toStdString();
    }
    // The store is shared by the whole process, so a value left here would change the starting
    // crop of controllers in later tests.
    defaults.remove("defaultCropMode");
}

// Only a stored Bool false turns it off. The number 0 leaves it on, so a plain toBool() on the
// stored value would give the wrong answer.
TEST(Captions, RewindCaptionsIsOnUnlessStoredOff) {
    auto& defaults = UserDefaults::standard();
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), true}, {false, false}, {true, true}, {QString("no"), true}, {0, true},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.set("rewindCaptions", stored);
        EXPECT_EQ(PlaybackController::rewindCaptionsEnabled(), expected) << stored.toString().toStdString();
    }
    defaults.remove("rewindCaptions");
}

// Before a surface attaches, a request only waits; stop() then reports a position only when there
// is one, clears the callbacks and keeps the phase; a stopped controller starts no engine.
TEST(ControllerWithoutEngine, OpenWaitsAndStopEndsIt) {
    PlaybackController controller;
    EXPECT_EQ(controller.phase(), Phase::idle());
    int progress = 0, finished = 0;
    SignalCount phaseChanges(&controller, &PlaybackController::phaseChanged);
    controller.open(
        QUrl::fromLocalFile("/nowhere/film.mkv"), 30, 5400, nullptr, [&](double, double) { ++progress; },
        [&] { ++finished; });
    // No event loop runs between open() and this check, so the phase has to change inside the call
    // itself.
    EXPECT_EQ(controller.phase(), Phase::opening());
    EXPECT_EQ(phaseChanges.count(), 1);
    // No engine has measured a length yet, so the total is the 5400 passed to open().
    EXPECT_DOUBLE_EQ(controller.positionTotal(), 5400);
    EXPECT_FALSE(controller.hasEngine());

    // With no engine these calls must do nothing harmful, and the getters below must answer with
    // their defaults.
    controller.seek(10);
    controller.play();
    controller.selectSubtitleTrack(QString("1"));
    controller.scheduleSurfaceRefit();
    EXPECT_DOUBLE_EQ(controller.volume(), 100);
    EXPECT_FALSE(controller.isMuted());
    EXPECT_FALSE(controller.subtitlesOn());
    EXPECT_TRUE(controller.tracks("sub").isEmpty());

    controller.stop();
    // The request named 30 as its position, but nothing has played, so stop() must not report that
    // number as progress.
    EXPECT_EQ(progress, 0) << "no position to report";
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(controller.phase(), Phase::opening());
    // The surface arrives after stop(). If the waiting request had survived, this would be the
    // moment an engine started for it.
    controller.attachSurface();
    controller.renderContextReady();
    EXPECT_FALSE(controller.hasEngine());
}
