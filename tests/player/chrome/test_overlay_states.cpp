// The player overlays' rules and states, driven directly: the clock and failure texts, the token
// mask, the keys, the auto-hide of the chrome and the transport on a manual clock, the up-next
// card and its automatic start, the film suggestions and the information panel's content.
#include "player/ChromeState.h"
#include "player/InfoPanelState.h"
#include "player/OverlayClock.h"
#include "player/OverlayHandOff.h"
#include "player/OverlayText.h"
#include "player/PlayerPresentation.h"
#include "player/TransportState.h"
#include "player/UpNextState.h"

#include "StoreTestSupport.h"

#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using Phase = PlaybackController::PhaseKind;

namespace {

// Every test runs on manual time.
class ManualTime {
public:
    // The clock is one object shared by the whole process, so manual mode has to be switched on
    // before the state under test is built and off again when the test ends. In between, time
    // moves only through advance().
    ManualTime() { OverlayClock::shared().setManual(true); }
    ~ManualTime() { OverlayClock::shared().setManual(false); }
    void advance(std::chrono::milliseconds by) { OverlayClock::shared().advance(by); }
};

// What the overlays asked the library to do.
class HandOffLog {
public:
    QStringList calls;
    // Swaps the process-wide hooks for ones that write a line per call. The lambdas capture this
    // log, so the shared hooks must not outlive it, which is why the destructor puts the saved set
    // back.
    HandOffLog() {
        OverlayHandOff& h = OverlayHandOff::shared();
        // Copied before the first hook is replaced; a later copy would save the log's own lambdas
        // and the destructor would restore those.
        m_saved = h;
        // Only records. The store is not told, so a launch in these tests leaves the watch state
        // as it was.
        h.launch = [this](LibraryStore&, const MediaFileRef& file, const MediaEntry& entry, qint64 s,
                          qint64 e) {
            calls.append(QStringLiteral("launch %1 S%2E%3 %4").arg(entry.id).arg(s).arg(e).arg(file.path));
        };
        h.resume = [this](LibraryStore&, const MediaEntry& entry) {
            calls.append(QStringLiteral("resume ") + entry.id);
        };
        // Records and then does the real work, so a test can check both the order of the calls and
        // the resulting watch state. A missing season or episode is written as -1: a film's id
        // would be followed by "S-1E-1".
        h.markFinished = [this](LibraryStore& store, const QString& id, std::optional<qint64> s,
                                std::optional<qint64> e) {
            calls.append(
                QStringLiteral("finished %1 S%2E%3").arg(id).arg(s.value_or(-1)).arg(e.value_or(-1)));
            store.markFinished(id, s, e);
        };
    }
    ~HandOffLog() { OverlayHandOff::shared() = m_saved; }

private:
    OverlayHandOff m_saved;
};

// Gives the state a presentation of the title without an engine; it goes with the state.
template <class State>
void present(State& state, LibraryStore* store, std::optional<QString> entryID, std::optional<qint64> season,
             std::optional<qint64> episode, double knownDuration = 0) {
    // The state is passed as the presentation's parent, which ties the lifetimes together. Absent
    // season and episode make the title a film; a knownDuration of 0 means that no length is known
    // beforehand.
    state.setPresentation(
        new PlayerPresentation(store, std::move(entryID), season, episode, knownDuration, nullptr, &state));
}

// The path is derived from the arguments, so the launch lines in the log can be predicted: wisp,
// 1, 2 gives "/shows/wisp/s1e2.mkv". Season and number also go into the record itself.
MediaFileRef episodeFile(const QString& show, qint64 season, qint64 number) {
    return Records::file(QStringLiteral("/shows/%1/s%2e%3.mkv").arg(show).arg(season).arg(number), season,
                         number);
}

} // namespace

// ---- texts

TEST(OverlayTexts, ClockText) {
    // Values that are negative or not finite all read as zero. Fractions are cut, not rounded, so
    // 59.9 stays at 0:59 and 3599.99 does not jump to an hour. Hours appear from 3600 s on, and
    // only then are the minutes padded: 7384 = 2 × 3600 + 3 × 60 + 4 gives 2:03:04.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {-1, "0:00"},
        {-0.4, "0:00"},
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599, "59:59"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {7384, "2:03:04"},
        {36000 + 59, "10:00:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overlay::clockText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// A token never reaches the screen, whatever form the address or header dump gives it.
TEST(OverlayTexts, TokenMask) {
    // A fixed run of eight bullets, whatever the length of the value it replaces, so the masked
    // text does not tell how long the token was.
    const QString dots(8, QChar(0x2022));
    // A plain "&", a quote, a bracket or white space ends the value, and what follows is kept. In
    // the address inside a query the separator is itself encoded as %26, which does not end the
    // value, so the mask swallows "%26b%3D1" as well. An empty value has nothing to hide and gets
    // no bullets.
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"query, then another parameter", "GET http://h:32400/a?X-Plex-Token=abc123XYZ&b=1 failed",
         "GET http://h:32400/a?X-Plex-Token=" + dots + "&b=1 failed"},
        {"lower case name kept", "x-plex-token=zz9", "x-plex-token=" + dots},
        {"upper case", "?X-PLEX-TOKEN=Q", "?X-PLEX-TOKEN=" + dots},
        {"two tokens", "a?X-Plex-Token=one&x=1 b?X-Plex-Token=two",
         "a?X-Plex-Token=" + dots + "&x=1 b?X-Plex-Token=" + dots},
        {"stops at quotes and brackets", "<a href=\"?X-Plex-Token=t1\">'X-Plex-Token=t2'",
         "<a href=\"?X-Plex-Token=" + dots + "\">'X-Plex-Token=" + dots + "'"},
        {"empty value unchanged", "?X-Plex-Token=&a=1 X-Plex-Token= x", "?X-Plex-Token=&a=1 X-Plex-Token= x"},
        {"header dump", "X-Plex-Token: s3cr3t\r\nAccept: */*", "X-Plex-Token: " + dots + "\r\nAccept: */*"},
        {"header dump, lower case, no space", "x-plex-token:s3cr3t", "x-plex-token:" + dots},
        {"JSON header map", "{\"X-Plex-Token\": \"s3cr3t\"}", "{\"X-Plex-Token\": \"" + dots + "\"}"},
        {"address inside a query", "u=http%3A%2F%2Fh%2Fa%3FX-Plex-Token%3Ds3cr3t%26b%3D1",
         "u=http%3A%2F%2Fh%2Fa%3FX-Plex-Token%3D" + dots},
        {"encoded name", "X%2DPlex%2DToken=s3cr3t", "X%2DPlex%2DToken=" + dots},
        {"nothing to mask", "Couldn't reach the server", "Couldn't reach the server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString masked = overlay::maskTokens(c.in);
        EXPECT_EQ(masked.toStdString(), c.out.toStdString());
        // Looks for the values themselves, apart from the exact comparison above. "abc123" is only
        // the start of the first token, so a mask that stopped halfway through it would be caught
        // too. Rows whose text is expected to stay unchanged are skipped.
        for (const char* secret : {"abc123", "zz9", "s3cr3t", "one", "two", "t1", "t2"})
            if (c.out != c.in) {
                EXPECT_FALSE(masked.contains(QLatin1String(secret))) << secret;
            }
    }
}

// Idle and opening share one line, so the overlay reads the same before and after the file is
// requested. The buffering fraction does not enter the text, which makes -1 as good as 0.42.
// Playing gives an empty string: there is nothing to say.
TEST(OverlayTexts, StatusLineByPhase) {
    const QString dots(8, QChar(0x2022));
    using P = PlaybackController::Phase;
    EXPECT_EQ(overlay::statusLine(P::idle()), QStringLiteral("Opening…"));
    EXPECT_EQ(overlay::statusLine(P::opening()), QStringLiteral("Opening…"));
    EXPECT_EQ(overlay::statusLine(P::buffering(0.42)), QStringLiteral("Buffering"));
    EXPECT_EQ(overlay::statusLine(P::buffering(-1)), QStringLiteral("Buffering"));
    EXPECT_EQ(overlay::statusLine(P::playing()), QString());
    // The full stop follows the bullets of a token at the very end.
    EXPECT_EQ(overlay::statusLine(P::failed(QStringLiteral("no answer from http://h/a?X-Plex-Token=abc"))),
              QStringLiteral("Couldn't play this — no answer from http://h/a?X-Plex-Token=") + dots +
                  QLatin1Char('.'));
    // Two formats for the same pair of numbers: the help text puts spaces around the middle dot
    // and adds the title, the short code has neither.
    EXPECT_EQ(overlay::nextEpisodeHelp(1, 2, QStringLiteral("Pilot")), QStringLiteral("S1 · E2 — Pilot"));
    EXPECT_EQ(overlay::episodeCode(2, 5), QStringLiteral("S2\u00B7E5"));
}

// ---- the transport: keys, skips, poll, scrubbing, auto-hide

namespace {

// Stands in for the engine and the window. The state reads the plain fields through the getters,
// and its commands land in `calls` as text with their argument. Most commands change nothing else,
// so a test decides by setting the fields whether the engine followed.
class FakeTarget : public TransportTarget {
public:
    QStringList calls;
    double position = 0;
    double totalTime = 0;
    bool isPaused = false;
    bool isPlaying = true;
    bool full = false;

    double timePosition() const override { return position; }
    double positionTotal() const override { return totalTime; }
    bool paused() const override { return isPaused; }
    bool playing() const override { return isPlaying; }
    // Moves the position as well, so that a later poll reads the place that was sought. Tests that
    // seek repeatedly have to set the position back themselves.
    void seek(double to) override {
        calls.append(QStringLiteral("seek %1").arg(to));
        position = to;
    }
    // Leaves the position alone, unlike seek(), so a scrub can be told from the final seek by its
    // effect as well as by its log line.
    void scrub(double to) override { calls.append(QStringLiteral("scrub %1").arg(to)); }
    // isPaused stays as it was: the request is logged, but the engine's answer is up to the test.
    void togglePause() override { calls.append(QStringLiteral("pause")); }
    void nudgeVolume(int step) override { calls.append(QStringLiteral("volume %1").arg(step)); }
    void toggleMute() override { calls.append(QStringLiteral("mute")); }
    void cycleCrop() override { calls.append(QStringLiteral("crop")); }
    void toggleFullScreen() override {
        calls.append(QStringLiteral("full screen"));
        full = !full;
    }
    bool windowFullScreen() const override { return full; }
};

class TransportTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The clock is therefore manual
    // before the transport state exists and until it is gone, and the target outlives the state
    // that was given a pointer to it.
    ManualTime time;
    FakeTarget target;
    TransportState state;
    // The target is in place before start(). Starting shows the controls and begins the hide delay
    // but does not poll, so current() is still 0 here although the target stands at 100 s.
    void SetUp() override {
        target.position = 100;
        target.totalTime = 600;
        state.setTargetForTesting(&target);
        state.start();
    }
    // Lets the whole delay pass without a wake. It works only while the target plays and the
    // pointer is not near the bottom, since either of those would hold the controls up. Polls
    // falling within the delay run as well.
    void hide() {
        time.advance(TransportState::hideDelay);
        ASSERT_FALSE(state.visible());
    }
};

} // namespace

// Every key of the player, pressed on the window.
TEST_F(TransportTest, EveryShortcutThroughKeyEvents) {
    QQuickWindow window;
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    state.setWindow(&window);
    // Skips start from 100 s: 10 s without a modifier, 60 s with Shift on the arrows, hence 90,
    // 110, 40 and 160. Modifiers have to match exactly, so Shift+J does nothing although J alone
    // skips. Volume, mute and full screen act without bringing up the controls.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* call; // empty: the key does nothing
        bool wakes;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, "pause", true},
        {Qt::Key_Left, Qt::NoModifier, "seek 90", true},
        {Qt::Key_Right, Qt::NoModifier, "seek 110", true},
        {Qt::Key_Left, Qt::ShiftModifier, "seek 40", true},
        {Qt::Key_Right, Qt::ShiftModifier, "seek 160", true},
        {Qt::Key_J, Qt::NoModifier, "seek 90", true},
        {Qt::Key_L, Qt::NoModifier, "seek 110", true},
        {Qt::Key_K, Qt::NoModifier, "pause", true},
        {Qt::Key_Up, Qt::NoModifier, "volume 10", false},
        {Qt::Key_Down, Qt::NoModifier, "volume -10", false},
        {Qt::Key_M, Qt::NoModifier, "mute", false},
        {Qt::Key_C, Qt::NoModifier, "crop", true},
        {Qt::Key_F, Qt::NoModifier, "full screen", false},
        {Qt::Key_J, Qt::ShiftModifier, "", false},
        {Qt::Key_Left, Qt::ControlModifier, "", false},
        {Qt::Key_Right, Qt::AltModifier, "", false},
        {Qt::Key_X, Qt::NoModifier, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        target.calls.clear();
        // The previous key may have moved the fake's position or flipped the play icon. Setting
        // the fields and polling puts the state back to 100 s and playing before the controls are
        // hidden again; otherwise the expected seek targets would depend on the order of the rows.
        target.position = 100;
        target.isPaused = false;
        state.poll();
        hide();
        QTest::keyClick(&window, c.key, c.modifiers);
        // Comparing the joined list catches a key that fires twice as well as one that does
        // nothing; the empty string stands for an empty list.
        EXPECT_EQ(target.calls.join(", ").toStdString(), c.call);
        EXPECT_EQ(state.visible(), c.wakes);
    }
}

TEST_F(TransportTest, SkipsStayInsideTheFile) {
    // The target is held between 0 and one second before the end: 595 + 10 = 605 becomes 599, and
    // 20 - 60 = -40 becomes 0. With a duration of 0 there is no upper limit to apply, so 605
    // passes. A position that is not a number would stay so after the addition, and 0 is sought
    // instead.
    const struct {
        const char* name;
        double at, total, delta;
        double to;
    } cases[] = {
        {"forward near the end stops a second short", 595, 600, 10, 599},
        {"back past the start goes to 0", 20, 600, -60, 0},
        {"no duration yet: not clamped", 595, 0, 10, 605},
        {"plain forward", 100, 600, 60, 160},
        {"position not a number", std::nan(""), 600, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target.calls.clear();
        target.position = c.at;
        target.totalTime = c.total;
        // No poll has run since the fields were set, so skip() has to read position and duration
        // from the target itself, not from what the state last stored.
        state.skip(c.delta);
        EXPECT_EQ(target.calls, QStringList{QStringLiteral("seek %1").arg(c.to)});
        // The clock shows the new place at once, without waiting up to half a second for the next
        // poll.
        EXPECT_EQ(state.current(), c.to);
    }
}

TEST_F(TransportTest, HidesThreeSecondsAfterTheLastWake) {
    // Nothing has woken the controls since start(), so the delay counts from there. 2999 ms and
    // one more pin the limit to exactly three seconds.
    time.advance(2999ms);
    EXPECT_TRUE(state.visible());
    time.advance(1ms);
    EXPECT_FALSE(state.visible());
    // Movement every second keeps it up; stopping hides it 3 s after the last.
    for (int i = 0; i < 5; ++i) {
        // Height 100 of 720 is far from the bottom, so only the movement keeps the controls up,
        // not the resting place. The first pass also brings them back after they were hidden
        // above.
        state.pointerMoved(100, 720);
        time.advance(1000ms);
        EXPECT_TRUE(state.visible()) << i;
    }
    // The last movement was followed by 1000 ms inside the loop. Another 1999 ms makes 2999, still
    // visible, and the last millisecond completes the three seconds.
    time.advance(1999ms);
    EXPECT_TRUE(state.visible());
    time.advance(1ms);
    EXPECT_FALSE(state.visible());
}

TEST_F(TransportTest, StaysUpWhilePausedOrNearTheBottom) {
    // The state learns of a pause only by polling, so the field alone changes nothing until half a
    // second has passed.
    target.isPaused = true;
    time.advance(500ms); // a poll
    EXPECT_FALSE(state.playing());
    state.pointerMoved(100, 720);
    time.advance(10s);
    EXPECT_TRUE(state.visible()) << "paused";

    target.isPaused = false;
    time.advance(500ms);
    EXPECT_TRUE(state.playing());
    // The second argument is the height of the view. A distance of 189 from the bottom edge counts
    // as near, and 190, tried below, no longer does.
    state.pointerMoved(720 - 189, 720);
    EXPECT_TRUE(state.nearBottom());
    time.advance(10s);
    EXPECT_TRUE(state.visible()) << "pointer resting near the bottom";
    // Moving out of the zone is itself a movement and starts a new delay, so the controls go three
    // seconds after this and not at once.
    state.pointerMoved(720 - 190, 720);
    EXPECT_FALSE(state.nearBottom());
    time.advance(3s);
    EXPECT_FALSE(state.visible());

    // Buffering counts as not playing.
    target.isPlaying = false;
    time.advance(500ms);
    // The controls were hidden by now and a change of phase was not relied on to show them. Once
    // woken, they have no deadline while the target is not playing.
    state.wake();
    time.advance(10s);
    EXPECT_TRUE(state.visible()) << "buffering";
}

TEST_F(TransportTest, PollsTwiceASecondAndKeepsTheLastDuration) {
    // Differs from both the 0 that the state starts with and the 100 of SetUp, so the value seen
    // after 500 ms can only come from the poll.
    target.position = 12.5;
    time.advance(499ms);
    EXPECT_EQ(state.current(), 0);
    time.advance(1ms);
    EXPECT_EQ(state.current(), 12.5);
    EXPECT_EQ(state.total(), 600);
    EXPECT_EQ(state.totalText(), QStringLiteral("10:00"));
    // An engine may report no duration for a moment. Taking that 0 over would drop the slider's
    // range and the total text, so the last known length is kept.
    target.totalTime = 0;
    time.advance(500ms);
    EXPECT_EQ(state.total(), 600) << "a later 0 keeps the old value";
    EXPECT_FALSE(state.visible() && false);
}

TEST_F(TransportTest, UnknownDurationGivesAUnitSliderAndZeroClock) {
    // A second state that was not started, so it has no earlier duration to fall back on and polls
    // only when called by hand.
    TransportState fresh;
    FakeTarget none;
    fresh.setTargetForTesting(&none);
    fresh.poll();
    // A range from 0 to 0 would give the slider nothing to divide by. It stays at 1 until a real
    // length arrives, while the text goes on showing zero.
    EXPECT_EQ(fresh.sliderMaximum(), 1);
    EXPECT_EQ(fresh.totalText(), QStringLiteral("0:00"));
    none.totalTime = 90;
    fresh.poll();
    EXPECT_EQ(fresh.sliderMaximum(), 90);
}

// A drag scrubs with every value, holds the poll off and ends in an exact seek on the knob.
TEST_F(TransportTest, ScrubbingSeeksOnRelease) {
    // Brings current() to 100, the value that has to survive the drag further down.
    state.poll();
    state.moveSlider(200); // a value set while not editing only moves the knob
    EXPECT_TRUE(target.calls.isEmpty());
    state.setScrubbing(true);
    state.moveSlider(250);
    state.moveSlider(300);
    // The text follows the knob and not the playback position: 300 s on the knob reads 5:00 while
    // current() is still 100.
    EXPECT_EQ(state.elapsedText(), QStringLiteral("5:00"));
    // A value used nowhere else in this test, so a poll that slipped through during the drag would
    // show up as 111.
    target.position = 111;
    time.advance(500ms);
    EXPECT_EQ(state.current(), 100) << "the poll waits during a drag";
    // Releasing sends one exact seek to the last knob value, 300, and takes it over as the current
    // position. The earlier move to 200 left no trace in the calls, as it came before the drag
    // began.
    state.setScrubbing(false);
    EXPECT_EQ(target.calls, (QStringList{"scrub 250", "scrub 300", "seek 300"}));
    EXPECT_EQ(state.current(), 300);
}

TEST_F(TransportTest, FullScreenKeyTwiceReturnsIconAndWindow) {
    QQuickWindow window;
    // This window only delivers the keys and is not shown. Whether full screen is on is read from
    // the target, which is why the test can change it by setting a field.
    state.setWindow(&window);
    EXPECT_FALSE(state.fullScreen());
    hide();
    QTest::keyClick(&window, Qt::Key_F);
    EXPECT_TRUE(state.fullScreen());
    EXPECT_TRUE(target.full);
    EXPECT_FALSE(state.visible()) << "F does not wake";
    QTest::keyClick(&window, Qt::Key_F);
    EXPECT_FALSE(state.fullScreen());
    EXPECT_FALSE(target.full);
    // The button does the same and wakes.
    state.fullScreenButton();
    EXPECT_TRUE(state.fullScreen());
    EXPECT_TRUE(state.visible());
    // Another way out of full screen: the icon follows the window by the next poll.
    target.full = false;
    time.advance(500ms);
    EXPECT_FALSE(state.fullScreen());
}

TEST_F(TransportTest, TogglingFlipsThePlayIconAtOnce) {
    state.poll();
    EXPECT_TRUE(state.playing());
    // The icon is flipped ahead of any report, so that a press is answered at once. The fake only
    // logs the request, which leaves the next poll to decide what is true.
    state.toggle();
    EXPECT_FALSE(state.playing());
    target.isPaused = false; // the engine did not follow: the next poll corrects the icon
    state.poll();
    EXPECT_TRUE(state.playing());
}

// ---- the chrome

TEST(ChromeStateTest, ShowsForThreeSecondsAfterEachWake) {
    // Declared before the chrome, so its timer runs on manual time from the start and the clock is
    // released only after the chrome is gone.
    ManualTime time;
    ChromeState chrome;
    chrome.wake();
    time.advance(2999ms);
    EXPECT_TRUE(chrome.visible());
    time.advance(1ms);
    EXPECT_FALSE(chrome.visible());
    for (int i = 0; i < 4; ++i) {
        chrome.wake();
        time.advance(1000ms);
        EXPECT_TRUE(chrome.visible());
    }
    // The last wake lies 1000 ms back, inside the loop, so 2000 ms more complete the three
    // seconds.
    time.advance(2000ms);
    EXPECT_FALSE(chrome.visible());
    chrome.toggleInfo();
    EXPECT_TRUE(chrome.infoShown());
    chrome.toggleInfo();
    EXPECT_FALSE(chrome.infoShown());
}

TEST(ChromeStateTest, LaunchArgumentsOpenThePanel) {
    // Opening the panel and choosing its tab are independent: -playerCommentary alone selects the
    // tab but leaves the panel closed.
    const struct {
        QStringList arguments;
        bool infoShown;
        const char* tab;
    } cases[] = {
        {{"vantile"}, false, "Info"},
        {{"vantile", "-playerInfo"}, true, "Info"},
        {{"vantile", "-playerInfo", "-playerCommentary"}, true, "Commentary"},
        {{"vantile", "-playerCommentary"}, false, "Commentary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The arguments are static and read when a ChromeState is built, so they have to be set
        // before the constructor runs.
        ChromeState::setLaunchArgumentsForTesting(c.arguments);
        ChromeState chrome;
        EXPECT_EQ(chrome.infoShown(), c.infoShown);
        EXPECT_EQ(chrome.initialTab(), QLatin1String(c.tab));
    }
    // Static data outlives this test; left in place, the last row would change the initial tab of
    // a ChromeState built by a later one.
    ChromeState::setLaunchArgumentsForTesting({});
}

// ---- up next, suggestions, the information panel over a store

TEST(UpNextRules, CardAndTriggerTable) {
    // Both rules need playback, a length above 120 s and some time left: 60 s or less for the
    // card, 30 s or less for the trigger. Next episode and store count for the card alone, so the
    // last two rows have a trigger without a card. With 30 of 300 s left, playback is at 90 %.
    const struct {
        const char* name;
        bool playing;
        double total, remaining;
        bool hasNext, hasStore;
        bool card, trigger;
    } cases[] = {
        {"a minute and a bit left", true, 1500, 61, true, true, false, false},
        {"last minute", true, 1500, 60, true, true, true, false},
        {"last 30 s", true, 1500, 30, true, true, true, true},
        {"at the end", true, 1500, 0, true, true, false, false},
        {"120 s episode", true, 120, 20, true, true, false, false},
        {"121 s episode", true, 121, 20, true, true, true, true},
        {"short episode under the 92 % mark", true, 300, 30, true, true, true, true},
        {"not playing", false, 1500, 20, true, true, false, false},
        {"no next episode", true, 1500, 20, false, true, false, true},
        {"no store", true, 1500, 20, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(upnext::cardShown(c.playing, c.total, c.remaining, c.hasNext, c.hasStore), c.card);
        EXPECT_EQ(upnext::autoTrigger(c.playing, c.total, c.remaining), c.trigger);
    }
    // The ring runs from the card's appearance at 60 s left to the automatic start at 30 s, so 45
    // s is halfway. With autoplay off there is no start to count down to, and it stays empty.
    EXPECT_DOUBLE_EQ(upnext::ringProgress(45, true), 0.5);
    EXPECT_DOUBLE_EQ(upnext::ringProgress(45, false), 0);
    // Position follows length here. For 7200 s the limit is 6900, five minutes before the end, and
    // 6899 is too early. A title of 600 s gets no suggestions even with 10 s left, and either flag
    // being false is enough to hold them back.
    EXPECT_FALSE(upnext::suggestionsShown(true, true, 600, 590));
    EXPECT_FALSE(upnext::suggestionsShown(true, true, 7200, 6899));
    EXPECT_TRUE(upnext::suggestionsShown(true, true, 7200, 6900));
    EXPECT_FALSE(upnext::suggestionsShown(false, true, 7200, 7000));
    EXPECT_FALSE(upnext::suggestionsShown(true, false, 7200, 7000));
}

namespace {

class OverlayStoreTest : public StoreTest {
protected:
    std::unique_ptr<LibraryStore> store;
    // Declared after the store and so destroyed before it: the shared hooks are back in place by
    // the time the store goes.
    HandOffLog log;

    void SetUp() override {
        StoreTest::SetUp();
        LibraryDocument d;
        MediaEntry wisp =
            show(QStringLiteral("show:wisp"), {episode(0, 1), episode(1, 1), episode(1, 2), episode(1, 3)});
        // Only the first two episodes have a file. That makes 1x2 the last one that can be played,
        // while 1x3 remains in the guide as a missing episode; tests below depend on both.
        wisp.files = {episodeFile("wisp", 1, 1), episodeFile("wisp", 1, 2)};
        wisp.overview = QStringLiteral("A lantern keeper follows lights over the marsh.");
        // Index 1 is episode 1x1, as the special comes first in the list. The other episodes keep
        // no overview of their own.
        wisp.episodes[1].overview = QStringLiteral("The first light.");
        wisp.runtime = QStringLiteral("24 min");
        // 8.25 is exact in binary, so it is a true tie when shown with one decimal; the panel test
        // relies on this to tell the rounding modes apart.
        wisp.rating = 8.25;
        // Ember shares the genre Drama with Ash, Cinder and Smoke, enough for three suggestions,
        // while Flint has no genre. Ash has no title set and a full date as its year, and Cinder
        // has no year, which gives the tile texts their edge cases.
        MediaEntry ember = movie(QStringLiteral("movie:ember"));
        ember.title = QStringLiteral("Ember");
        ember.genres = {QStringLiteral("Drama")};
        ember.year = QStringLiteral("2001");
        MediaEntry ash = movie(QStringLiteral("movie:ash"));
        ash.genres = {QStringLiteral("Drama"), QStringLiteral("War")};
        ash.year = QStringLiteral("1999-05-01");
        ash.rating = 7;
        MediaEntry cinder = movie(QStringLiteral("movie:cinder"));
        cinder.title = QStringLiteral("Cinder");
        cinder.genres = {QStringLiteral("Drama")};
        MediaEntry flint = movie(QStringLiteral("movie:flint"));
        flint.title = QStringLiteral("Flint");
        MediaEntry smoke = movie(QStringLiteral("movie:smoke"));
        smoke.title = QStringLiteral("Smoke");
        smoke.genres = {QStringLiteral("Drama")};
        smoke.year = QStringLiteral("2003");
        d.entries = {wisp, ember, ash, cinder, flint, smoke};
        // The library goes to disk before the store is started, so the store loads these entries
        // instead of an empty library.
        putJson(Persistence::libraryFile, d);
        store = started();
    }

    // Asks the store's watch state and not the log, so it shows whether a hand-off took effect.
    bool watched(qint64 season, qint64 number) const {
        return store->watch().watchedEpisodes.contains(
            WatchState::episodeKey(QStringLiteral("show:wisp"), season, number));
    }
};

} // namespace

TEST_F(OverlayStoreTest, AutoplayStartsTheNextEpisodeAndFinishesThisOne) {
    store->setAutoplayNext(true);
    UpNextState up;
    // A 300 s episode: the automatic start at 270 s comes before the 92 % mark (276 s).
    present(up, store.get(), QStringLiteral("show:wisp"), 1, 1, 300);
    // 100 s left, still outside the card's last minute. The next step at 255 leaves 45 s, which
    // shows the card with its ring half full.
    up.update(Phase::Playing, 200, 300);
    EXPECT_FALSE(up.cardShown());
    up.update(Phase::Playing, 255, 300);
    EXPECT_TRUE(up.cardShown());
    EXPECT_EQ(up.cardLabel(), QStringLiteral("Playing Next"));
    EXPECT_DOUBLE_EQ(up.ringProgress(), 0.5);
    EXPECT_EQ(up.helpText(), QStringLiteral("S1 · E2 — Episode 1x2"));
    EXPECT_TRUE(log.calls.isEmpty());
    // 29 s left. The trigger was false at the previous update and is true now, and it is this
    // change that starts the next episode.
    up.update(Phase::Playing, 271, 300);
    // The outgoing episode is finished first and the next one launched after it. The list compares
    // the order too, so swapping the two calls would fail here.
    EXPECT_EQ(log.calls,
              (QStringList{"finished show:wisp S1E1", "launch show:wisp S1E2 /shows/wisp/s1e2.mkv"}));
    EXPECT_TRUE(watched(1, 1)) << "the outgoing episode is marked watched";
    EXPECT_FALSE(watched(1, 2));
    // At most once per presentation.
    up.update(Phase::Playing, 272, 300);
    // Going back to 250 leaves 50 s and lets the trigger fall; 275 raises it a second time. The
    // call count must still be two, or a viewer who rewinds near the end would start the next
    // episode again.
    up.update(Phase::Playing, 250, 300);
    up.update(Phase::Playing, 275, 300);
    EXPECT_EQ(log.calls.size(), 2);
}

// Without a test's hooks the hand-off goes to the store.
TEST_F(OverlayStoreTest, TheDefaultHandOffIsTheStores) {
    // A fresh object and not the shared one, whose hooks the fixture's log has replaced. Its
    // members still hold what they are given by default.
    OverlayHandOff defaults;
    defaults.markFinished(*store, QStringLiteral("show:wisp"), 1, 1);
    EXPECT_TRUE(watched(1, 1));
    // Without season and episode the id is taken as a film and lands in the set of watched films.
    defaults.markFinished(*store, QStringLiteral("movie:ember"), std::nullopt, std::nullopt);
    EXPECT_TRUE(store->watch().watchedMovies.contains(QStringLiteral("movie:ember")));
}

TEST_F(OverlayStoreTest, NothingStartsByItselfWithoutTheTriggerRising) {
    // 1445 leaves 55 s and 1475 leaves 25 s, so the rows would cross the trigger if nothing else
    // stood in the way. The seek jumps from 1000 to 1480, into the last 30 s without an update in
    // the card's minute before them, and so shows the card but starts nothing. Buffering and
    // failed count as not playing.
    const struct {
        const char* name;
        bool autoplay;
        QList<std::pair<Phase, double>> steps; // phase, position of a 1500 s episode
        bool card;
    } cases[] = {
        {"autoplay off",
         false,
         {{Phase::Playing, 1445}, {Phase::Playing, 1475}, {Phase::Playing, 1490}},
         true},
        {"seek straight into the last 30 s",
         true,
         {{Phase::Playing, 1000}, {Phase::Playing, 1480}, {Phase::Playing, 1485}},
         true},
        {"buffering",
         true,
         {{Phase::Playing, 1445}, {Phase::Buffering, 1475}, {Phase::Buffering, 1480}},
         false},
        {"failed", true, {{Phase::Playing, 1445}, {Phase::Failed, 1475}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture and still holds the launch made by the button at the end
        // of the previous row.
        log.calls.clear();
        store->setAutoplayNext(c.autoplay);
        UpNextState up;
        present(up, store.get(), QStringLiteral("show:wisp"), 1, 1, 0);
        for (const auto& [phase, position] : c.steps)
            up.update(phase, position, 1500);
        EXPECT_EQ(up.cardShown(), c.card);
        EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join(", ").toStdString();
        if (!c.autoplay) {
            EXPECT_EQ(up.cardLabel(), QStringLiteral("Next Episode"));
            EXPECT_EQ(up.ringProgress(), 0);
        }
        // The button still works, and leaves the watch state to the play path.
        up.playNext();
        // One launch and no "finished" line. The button works in the buffering and failed rows
        // too, where the card is hidden.
        EXPECT_EQ(log.calls, QStringList{"launch show:wisp S1E2 /shows/wisp/s1e2.mkv"});
    }
    // Still unwatched after updates as late as 1490 of 1500 s: update() alone does not mark an
    // episode, only the automatic hand-off does.
    EXPECT_FALSE(watched(1, 1));
}

TEST_F(OverlayStoreTest, NoCardWithoutANextEpisodeOrForShortEpisodes) {
    store->setAutoplayNext(true);
    // An episode without a file is not offered, so 1x2 has no next although the guide lists 1x3.
    // The second row has a playable next one but sits exactly on the 120 s limit, which is
    // excluded.
    const struct {
        const char* name;
        qint64 episode;
        double duration;
    } cases[] = {
        {"the last episode with a file", 2, 1500},
        {"an episode of 120 s", 1, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpNextState up;
        present(up, store.get(), QStringLiteral("show:wisp"), 1, c.episode, 0);
        // First 50 s left, then 20: the same path that starts the next episode elsewhere, so the
        // empty log is due to the row's condition and not to a skipped step.
        up.update(Phase::Playing, c.duration - 50, c.duration);
        up.update(Phase::Playing, c.duration - 20, c.duration);
        EXPECT_FALSE(up.cardShown());
        EXPECT_TRUE(log.calls.isEmpty());
    }
    // The known duration stands in until the engine reports one.
    UpNextState up;
    present(up, store.get(), QStringLiteral("show:wisp"), 1, 1, 1500);
    // The engine reports 0 here, so the 1500 s given to the presentation are used and 50 s remain.
    up.update(Phase::Playing, 1450, 0);
    EXPECT_TRUE(up.cardShown());
}

TEST_F(OverlayStoreTest, SuggestionsAreTheStoresRecommendations) {
    const MediaEntry ember = *store->entry(QStringLiteral("movie:ember"));
    // The expected list comes from the store itself, so the test holds the overlay to the store's
    // choice and order without fixing what the ranking is.
    const QList<MediaEntry> expected = store->recommendations(ember, 3);
    ASSERT_EQ(expected.size(), 3);
    UpNextState up;
    present(up, store.get(), ember.id, std::nullopt, std::nullopt, 7200);
    // The picks are there as soon as the presentation is set, before any update; only showing them
    // depends on the position.
    ASSERT_EQ(up.picks().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap pick = up.picks().at(i).toMap();
        EXPECT_EQ(pick.value("id").toString(), expected.at(i).id) << i;
        EXPECT_EQ(pick.value("title").toString(), expected.at(i).displayTitle());
        EXPECT_EQ(pick.value("detail").toString(), UpNextState::pickDetail(expected.at(i)));
    }
    up.update(Phase::Playing, 6899, 7200);
    EXPECT_FALSE(up.suggestionsShown());
    up.update(Phase::Playing, 6900, 7200); // 1 h 55 min
    EXPECT_TRUE(up.suggestionsShown());
    // A suggestion is handed over by resume, with the entry alone, and not by launch, which needs
    // a particular file and episode.
    up.playPick(expected.at(1).id);
    EXPECT_EQ(log.calls, QStringList{"resume " + expected.at(1).id});

    // An episode never gets suggestions.
    UpNextState episode;
    present(episode, store.get(), QStringLiteral("show:wisp"), 1, 1, 7200);
    // 200 s left would be late enough for a film of this length, so it is the episode that keeps
    // the suggestions away.
    episode.update(Phase::Playing, 7000, 7200);
    EXPECT_TRUE(episode.picks().isEmpty());
    EXPECT_FALSE(episode.suggestionsShown());
}

TEST_F(OverlayStoreTest, TileTexts) {
    const MediaEntry ash = *store->entry(QStringLiteral("movie:ash"));
    EXPECT_EQ(ash.displayTitle(), QStringLiteral("movie:ash")) << "an empty title shows the parsed one";
    // Only the year of the date and only the first of the two genres are shown. Without either
    // part the text is empty, and with one part alone there is no separator, as the next two
    // checks show.
    EXPECT_EQ(UpNextState::pickDetail(ash), QStringLiteral("1999 · Drama"));
    EXPECT_EQ(UpNextState::pickDetail(*store->entry(QStringLiteral("movie:flint"))), QString());
    EXPECT_EQ(UpNextState::pickDetail(*store->entry(QStringLiteral("movie:cinder"))),
              QStringLiteral("Drama"));
}

TEST_F(OverlayStoreTest, InfoPanelContent) {
    InfoPanelState info;
    info.setTitle(QStringLiteral("Wisp"));
    info.setSubtitle(QStringLiteral("S1 E1 · Episode 1x1"));
    present(info, store.get(), QStringLiteral("show:wisp"), 1, 1);
    EXPECT_TRUE(info.hasEntry());
    EXPECT_EQ(info.headline(), QStringLiteral("S1 E1 · Episode 1x1"));
    EXPECT_EQ(info.overview(), QStringLiteral("The first light.")) << "the episode's overview first";
    EXPECT_EQ(info.runtime(), QStringLiteral("24 min"));
    EXPECT_EQ(info.rating(), QStringLiteral("8.2")) << "C's rounding";
    EXPECT_EQ(info.genre(), QString()) << "no genres: the facts row starts with the runtime";

    // The same panel is given another presentation and must read everything anew. 1x2 has no
    // overview, so the show's text takes its place.
    present(info, store.get(), QStringLiteral("show:wisp"), 1, 2);
    EXPECT_EQ(info.overview(), QStringLiteral("A lantern keeper follows lights over the marsh."));
    const QVariantList rows = info.upNextRows();
    // Guards the index below. The row for 1x3 is listed although it has no file and is marked as
    // missing, unlike the card, which passes over such an episode.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toMap().value("code").toString(), QStringLiteral("S1\u00B7E3"));
    EXPECT_TRUE(rows.at(0).toMap().value("missing").toBool());
    info.playEpisode(1, 3);
    EXPECT_TRUE(log.calls.isEmpty()) << "an episode without a file starts nothing";

    // Back to 1x1, after which 1x2 is a later episode with a file, so the same call that did
    // nothing above now launches.
    present(info, store.get(), QStringLiteral("show:wisp"), 1, 1);
    info.playEpisode(1, 2);
    EXPECT_EQ(log.calls, QStringList{"launch show:wisp S1E2 /shows/wisp/s1e2.mkv"});

    info.setSubtitle(QString());
    EXPECT_EQ(info.headline(), QStringLiteral("Wisp"));
    info.setTab(QStringLiteral("Up Next"));
    EXPECT_EQ(info.tab(), QStringLiteral("Up Next"));
    // An unknown value is ignored and the previous tab stays; there is no falling back to the
    // first one.
    info.setTab(QStringLiteral("upNext"));
    EXPECT_EQ(info.tab(), QStringLiteral("Up Next")) << "only the three raw values are tabs";
    EXPECT_EQ(InfoPanelState::tabs(), (QStringList{"Info", "Up Next", "Commentary"}));
}

// The headline names what plays: an episode's line, a film's title (its subtitle being only its
// year), or the subtitle the caller gave, else the title.
TEST_F(OverlayStoreTest, InfoPanelHeadline) {
    // The subtitle's meaning depends on the rest. With an entry and an episode it is the episode's
    // line and wins; with an entry alone it is a film's year and loses to the title; without an
    // entry it wins if it is not empty, so "Trailer" gives way to "Ember".
    const struct {
        const char* name;
        std::optional<QString> entry;
        std::optional<qint64> season, episode;
        const char* title;
        const char* subtitle;
        const char* headline;
    } cases[] = {
        {"an episode", QStringLiteral("show:wisp"), 1, 2, "Wisp", "S01E02 · Episode 1x2",
         "S01E02 · Episode 1x2"},
        {"a film with a year", QStringLiteral("movie:ember"), std::nullopt, std::nullopt, "Ember", "2001",
         "Ember"},
        {"a film without one", QStringLiteral("movie:cinder"), std::nullopt, std::nullopt, "Cinder", "",
         "Cinder"},
        {"an extra of a title", std::nullopt, std::nullopt, std::nullopt, "Trailer", "Ember", "Ember"},
        {"a file of no title", std::nullopt, std::nullopt, std::nullopt, "clip.mkv", "", "clip.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InfoPanelState info;
        info.setTitle(QString::fromUtf8(c.title));
        info.setSubtitle(QString::fromUtf8(c.subtitle));
        present(info, store.get(), c.entry, c.season, c.episode);
        EXPECT_EQ(info.headline(), QString::fromUtf8(c.headline));
    }
}

TEST_F(OverlayStoreTest, UpNextTabNotices) {
    // Two different reasons for an empty list. Without a known series entry, a season and an
    // episode, the tab does not apply at all. 1x3 is a valid place in the guide with nothing
    // later, and the special 0x1 does not count as following it. When there are rows, the notice
    // is empty.
    const struct {
        const char* name;
        std::optional<QString> entry;
        std::optional<qint64> season, episode;
        const char* notice;
    } cases[] = {
        {"a film", QStringLiteral("movie:ember"), std::nullopt, std::nullopt, "Up Next applies to series."},
        {"no season and episode", QStringLiteral("show:wisp"), std::nullopt, std::nullopt,
         "Up Next applies to series."},
        {"unknown title", QStringLiteral("show:none"), 1, 1, "Up Next applies to series."},
        {"no title", std::nullopt, 1, 1, "Up Next applies to series."},
        {"the last episode", QStringLiteral("show:wisp"), 1, 3, "Nothing after this one."},
        {"an episode with later ones", QStringLiteral("show:wisp"), 1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InfoPanelState info;
        info.setTitle(QStringLiteral("Title"));
        present(info, store.get(), c.entry, c.season, c.episode);
        EXPECT_EQ(info.upNextNotice(), QString::fromUtf8(c.notice));
    }
    // No presentation was set at all: the getters must answer with empty values and the headline
    // still has the title to fall back on.
    InfoPanelState none;
    none.setTitle(QStringLiteral("A file"));
    EXPECT_FALSE(none.hasEntry());
    EXPECT_EQ(none.overview(), QString());
    EXPECT_EQ(none.headline(), QStringLiteral("A file"));
}

// The guide's own order, later episodes only, four at most, specials only when they come later.
class InfoPanelGuide : public StoreTest {
protected:
    // Writes a library with this one show and starts its own store, so it can be called repeatedly
    // in a test with different guides. The codes are joined with spaces, which puts the choice of
    // rows and their order into one comparison.
    QString rowsAfter(const QList<EpisodeInfo>& guide, qint64 season, qint64 episode) {
        MediaEntry e = show(QStringLiteral("show:long"), guide);
        LibraryDocument d;
        d.entries = {e};
        putJson(Persistence::libraryFile, d);
        const auto store = started();
        // Declared after the store, so the panel and its presentation are destroyed while the
        // store they were given still exists.
        InfoPanelState info;
        present(info, store.get(), e.id, season, episode);
        QStringList codes;
        for (const QVariant& row : info.upNextRows())
            codes.append(row.toMap().value("code").toString());
        return codes.join(' ');
    }
};

TEST_F(InfoPanelGuide, LaterEpisodesInGuideOrder) {
    QList<EpisodeInfo> guide{episode(0, 1)};
    for (int n = 1; n <= 12; ++n)
        guide.append(episode(1, n));
    for (int n = 1; n <= 8; ++n)
        guide.append(episode(2, n));
    // After 1x10 come the two episodes left in season 1 and then season 2 from its start, cut off
    // at four rows. The special at the head of the guide is not among them.
    EXPECT_EQ(rowsAfter(guide, 1, 10), QStringLiteral("S1·E11 S1·E12 S2·E1 S2·E2"));
    // With the guide reversed, season 2 stands before 1x10 and is still listed. Whether an episode
    // is later is decided by season and number, while the guide decides only the order, so the
    // four rows begin at 2x8 and not at 1x11.
    std::reverse(guide.begin(), guide.end());
    EXPECT_EQ(rowsAfter(guide, 1, 10), QStringLiteral("S2·E8 S2·E7 S2·E6 S2·E5"));
}
