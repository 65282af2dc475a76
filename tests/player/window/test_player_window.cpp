// The player window under the X server: real clips made by ffmpeg, played by a fresh engine per
// presentation; replacement, closing, full screen, the mini player and Now Playing.
#include "player/NowPlaying.h"
#include "player/PlayerWindowController.h"
#include "player/VideoSurface.h"

#include "BusTestSupport.h"
#include "PlaybackHarness.h"
#include "TestSupport.h"
#include "X11Support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QtGui/qguiapplication_platform.h>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>

// Plays generated clips through a real PlayerWindowController and checks what the caller, the
// window, the X server and the session bus each see. A test takes a Caller from the fixture,
// builds a PlayRequest whose callbacks write into that Caller's event log, hands it to play(), and
// turns the event loop with spinUntil() or spinFor() until the engine or window reaches the wanted
// state. Checks made straight after a call, with no spinning between, require that the effect
// happened inside the call. TearDown() closes whatever is still open, so no player is carried into
// the next test.
Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

namespace {

using Phase = PlaybackController::PhaseKind;

// 30 s of one flat colour (#2a9df4), so a grab can look for it.
const QString& colourClip() {
    // The directory is static because the path handed out must stay valid for every test in the
    // process. It is initialised before the path, whose lambda needs it.
    static QTemporaryDir dir;
    // The lambda runs on the first call only, so the clip is encoded once per process and later
    // calls return the same path.
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/blue.mkv");
        QProcess ffmpeg;
        // 25 frames a second with -g 25 puts at most one second between keyframes, which gives the
        // seeking test close points to land on.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "color=c=0x2a9df4:size=640x360:rate=25:duration=30", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", file});
        // waitForFinished() also returns false when ffmpeg could not be started. ADD_FAILURE is
        // used because the ASSERT macros cannot stand in a function that returns a value. The null
        // path is cached like a good one, so the failure is recorded once, in the first test that
        // asks.
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
            return QString();
        }
        return file;
    }();
    return path;
}

// Compares channel by channel, because lossy coding and the trip through YUV do not give back the
// exact colour. With the default tolerance, a wanted red of 42 accepts 18 to 66.
bool nearColour(QRgb pixel, QColor want, int tolerance = 24) {
    const QColor c(pixel);
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
}

// Asks the X server for the property instead of Qt, so it sees what a window manager would see.
// The result is empty when there is no connection, no reply or no such property. winId() creates
// the native window if there is none yet.
QByteArray windowRole(QWindow* window) {
    xcb_connection_t* c = xcb();
    if (!c) return {};
    auto* reply = xcb_get_property_reply(c,
                                         xcb_get_property(c, 0, xcb_window_t(window->winId()),
                                                          atom(c, "WM_WINDOW_ROLE"), XCB_ATOM_STRING, 0, 256),
                                         nullptr);
    // The QByteArray copies the bytes, so the reply can be freed before returning. Freeing a null
    // reply is harmless.
    QByteArray role;
    if (reply)
        role = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    std::free(reply);
    return role;
}

// What one caller was told, in order: "progress", "finished", "failed: ...", "closed".
struct Caller {
    QStringList events;
    // Stays at -1 until a first report, so a test that expects a position above zero also fails
    // when none came.
    double lastPosition = -1;
    // Counts every report, unlike the log, which folds a run of them into one entry.
    int progress = 0;

    // The callbacks capture this, so the Caller must neither move nor die while a player may still
    // call them.
    PlayRequest request(const QString& file, const QString& title,
                        std::optional<QString> entry = std::nullopt) {
        PlayRequest r;
        r.url = QUrl::fromLocalFile(file);
        r.title = title;
        r.entryID = std::move(entry);
        r.onProgress = [this](double position, double) {
            ++progress;
            lastPosition = position;
            // Only a change of kind adds an entry: fifty reports followed by a close leave
            // "progress", "closed". The log keeps the order of events without growing with the
            // length of playback.
            if (events.isEmpty() || events.last() != QLatin1String("progress"))
                events.append(QStringLiteral("progress"));
        };
        r.onFinished = [this] { events.append(QStringLiteral("finished")); };
        r.onFailed = [this](const QString& message) { events.append(QStringLiteral("failed: ") + message); };
        r.onClosed = [this] { events.append(QStringLiteral("closed")); };
        return r;
    }
    // Matches whole entries, so counting "failed" finds nothing when the log holds "failed: " and
    // a message; tests use filter() for those.
    int count(const QString& event) const { return int(events.count(event)); }
};

class PlayerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { preparePlayback(); }
    // Also runs after tests that have already closed the player, so finishClose() has to cope with
    // no window. The short spin lets queued work run while the controller and the callers still
    // exist.
    void TearDown() override {
        players.finishClose(false);
        spinFor(100);
    }

    // Reads players.vlc() afresh on each pass, since a replacement swaps the engine and a closed
    // player has none. The position is tested as well as the phase, so the clip must really have
    // advanced.
    bool waitForPlaying(double position = 0.3) {
        return spinUntil(
            [&] {
                return players.vlc() && players.vlc()->phaseKind() == Phase::Playing &&
                       players.vlc()->timePosition() >= position;
            },
            20000);
    }
    // By object name, also among the items that views make from delegates.
    QQuickItem* find(const char* name) {
        if (!players.window()) return nullptr;
        // findChild() follows QObject parents, which delegate items need not share with the
        // window, hence the second search below.
        if (auto* item = players.window()->findChild<QQuickItem*>(QLatin1String(name))) return item;
        // Breadth first over the visual tree: children join the end of the list, so the match
        // nearest the content item is returned.
        QList<QQuickItem*> items{players.window()->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (item->objectName() == QLatin1String(name)) return item;
            items += item->childItems();
        }
        return nullptr;
    }

    // Callers outlive the player, whose teardown still reports to them.
    Caller& newCaller() { return callers.emplace_back(); }
    // A deque, because emplace_back() leaves references to existing elements valid. A vector could
    // move its elements and break both the Caller& held by tests and the this captured in the
    // callbacks.
    std::deque<Caller> callers;
    // Declared after the callers so that it is destroyed before them.
    PlayerWindowController players;
};

TEST_F(PlayerWindowTest, OpensA1280By720WindowKnownAsThePlayer) {
    Caller& caller = newCaller();
    auto request = caller.request(colourClip(), QStringLiteral("Arrival"));
    request.subtitle = QStringLiteral("S1 E2 · The Pilot");
    players.play(std::move(request));
    QQuickWindow* window = players.window();
    // No event loop turn since play(), so the window must exist by the time that call returns.
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }, 5000));
    EXPECT_EQ(window->size(), QSize(1280, 720));
    EXPECT_EQ(window->objectName(), QStringLiteral("vantile.player"));
    EXPECT_EQ(windowRole(window), QByteArray("vantile.player"));
    EXPECT_EQ(window->title(), QStringLiteral("Arrival — S1 E2 · The Pilot"));
    // An empty subtitle drops the dash as well.
    EXPECT_EQ(PlayerWindowController::windowTitle(QStringLiteral("Clip"), QString()), QStringLiteral("Clip"));
    EXPECT_FALSE(players.isFullScreen());
}

// The clip's colour is drawn into the video item, and the chrome's bar darkens the top over it.
TEST_F(PlayerWindowTest, DrawsTheClipWithTheChromeOverIt) {
    Caller& caller = newCaller();
    auto request = caller.request(colourClip(), QStringLiteral("A Flat Blue Clip"));
    request.subtitle = QStringLiteral("Test pattern");
    players.play(std::move(request));
    ASSERT_TRUE(waitForPlaying(0.5));
    const QColor blue(0x2a, 0x9d, 0xf4);
    QImage shot;
    QQuickItem* chrome = find("playerChrome");
    ASSERT_TRUE(chrome);
    // Grabs again until the centre shows the clip and the top is darkened in the same picture,
    // since the video and the chrome can appear at different moments.
    ASSERT_TRUE(spinUntil(
        [&] {
            // The chrome fades 3 s after it showed, and the clip may take longer to start.
            QMetaObject::invokeMethod(chrome, "wake");
            shot = players.window()->grabWindow();
            // (Until the chrome is drawn at full strength again.)
            return !shot.isNull() && nearColour(shot.pixel(shot.width() / 2, shot.height() / 2), blue) &&
                   QColor(shot.pixel(shot.width() / 2, 4)).value() < blue.value() - 40;
        },
        10000))
        << "centre pixel " << std::hex
        << (shot.isNull() ? 0 : shot.pixel(shot.width() / 2, shot.height() / 2));
    keepShot(shot, QStringLiteral("player-window.png"));
    // The grab is in device pixels while the window size is in logical ones, hence the ratio.
    EXPECT_EQ(shot.size(), QSize(1280, 720) * players.window()->devicePixelRatio());
    // The blue's HSV value is its largest channel, 244, so the pixel four rows down must be below
    // 204.
    const QColor top(shot.pixel(shot.width() / 2, 4));
    EXPECT_LT(top.value(), blue.value() - 40) << "the chrome's gradient is not over the video";
    EXPECT_TRUE(find("closeButton"));
    EXPECT_TRUE(find("keepBrowsingButton"));
}

// A replacement flushes the outgoing title's position and closes it (its session ends) before
// the next one starts; the next episode of the same title is a hand-off and is not closed.
TEST_F(PlayerWindowTest, ReplacingTellsTheOutgoingCaller) {
    struct Case {
        const char* name;
        std::optional<QString> first;
        std::optional<QString> second;
        bool outgoingClosed;
    };
    // The rows differ only in the entry IDs. Two requests without an ID still count as different
    // titles, although two empty optionals compare equal in C++, so a plain comparison of the IDs
    // would get the second row wrong.
    const Case cases[] = {
        {"another title", QStringLiteral("a"), QStringLiteral("b"), true},
        {"a file without a title", std::nullopt, std::nullopt, true},
        {"the same title", QStringLiteral("a"), QStringLiteral("a"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Caller& first = newCaller();
        Caller& second = newCaller();
        players.play(first.request(colourClip(), QStringLiteral("First"), c.first));
        ASSERT_TRUE(waitForPlaying(0.5));
        // QPointers turn null when the object is deleted, so the comparisons below hold even if a
        // new object is given the old address.
        QPointer<QQuickWindow> oldWindow = players.window();
        QPointer<PlaybackController> oldEngine = players.vlc();
        int startedAt = -1;
        auto request = second.request(colourClip(), QStringLiteral("Second"), c.second);
        request.onProgress = [&](double, double) {
            if (startedAt < 0) startedAt = int(first.events.size());
        };
        players.play(std::move(request));

        // Checked with no spinning since play(), so the flush and the close must happen inside it.
        // Playback had reached 0.5 s; 0.4 leaves a little slack.
        EXPECT_GT(first.lastPosition, 0.4);
        EXPECT_EQ(first.count(QStringLiteral("closed")), c.outgoingClosed ? 1 : 0);
        if (c.outgoingClosed) {
            // Being last in the log shows that the final position was reported before the close
            // and not after it.
            EXPECT_EQ(first.events.last(), QStringLiteral("closed"));
        }
        ASSERT_NE(players.window(), nullptr);
        EXPECT_NE(players.window(), oldWindow.data());
        EXPECT_NE(players.vlc(), oldEngine.data());
        EXPECT_EQ(players.window()->size(), QSize(1280, 720));
        EXPECT_EQ(players.window()->title(), QStringLiteral("Second"));
        ASSERT_TRUE(waitForPlaying(0.3));
        // Taken once the second clip plays; any rise during the next 300 ms would have to come
        // from the first engine.
        const int firstProgress = first.progress;
        spinFor(300);
        EXPECT_EQ(first.progress, firstProgress) << "the outgoing engine still reports";
        // Deletion may come later than hiding, so either state will do.
        EXPECT_TRUE(!oldWindow || !oldWindow->isVisible());
        EXPECT_EQ(second.count(QStringLiteral("closed")), 0);
        // Without this the next case's first play() would itself be a replacement.
        players.finishClose(false);
    }
}

// present() on its own, with the callbacks already held: the open window goes, nobody is told it
// closed, and the held callbacks serve the new presentation.
TEST_F(PlayerWindowTest, PresentingOverAnOpenWindowReplacesIt) {
    Caller& caller = newCaller();
    players.play(caller.request(colourClip(), QStringLiteral("First")));
    ASSERT_TRUE(waitForPlaying(0.3));
    QPointer<QQuickWindow> oldWindow = players.window();
    // Passes no callbacks, so the Caller from play() has to go on receiving reports, now from a
    // new engine.
    players.present(QUrl::fromLocalFile(colourClip()), QStringLiteral("Second"), QString(), 0, false);
    ASSERT_NE(players.window(), nullptr);
    EXPECT_NE(players.window(), oldWindow.data());
    EXPECT_TRUE(!oldWindow || !oldWindow->isVisible());
    // Counted after the replacement, so the rise awaited below comes from the second presentation.
    const int progress = caller.progress;
    ASSERT_TRUE(waitForPlaying(0.3));
    EXPECT_TRUE(spinUntil([&] { return caller.progress > progress; }, 5000));
    EXPECT_EQ(caller.count(QStringLiteral("closed")), 0);
    players.close();
    EXPECT_EQ(caller.count(QStringLiteral("closed")), 1);
}

// The automatic next episode at the end of a full-screen one: the old window leaves full screen
// and goes; the new one is not touched by that.
TEST_F(PlayerWindowTest, ReplacingAFullScreenWindow) {
    Caller& first = newCaller();
    Caller& second = newCaller();
    // Both requests carry the ID "show", which makes this a hand-off, and so the first caller must
    // not hear a close.
    auto request = first.request(colourClip(), QStringLiteral("Episode 1"), QStringLiteral("show"));
    request.fullScreen = true;
    players.play(std::move(request));
    ASSERT_TRUE(spinUntil([&] { return players.isFullScreen(); }, 5000));
    QPointer<QQuickWindow> oldWindow = players.window();

    auto next = second.request(colourClip(), QStringLiteral("Episode 2"), QStringLiteral("show"));
    next.fullScreen = true;
    players.play(std::move(next));
    // Leaving full screen can take several turns of the event loop, so the old window may outlast
    // play() for a while.
    ASSERT_TRUE(spinUntil([&] { return !oldWindow || !oldWindow->isVisible(); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return players.isFullScreen(); }, 5000));
    ASSERT_TRUE(waitForPlaying(0.3));
    EXPECT_TRUE(players.window()->isVisible());
    EXPECT_EQ(first.count(QStringLiteral("closed")), 0);
}

TEST_F(PlayerWindowTest, ClosingFromFullScreenLeavesFullScreenFirstAndTellsOnce) {
    Caller& caller = newCaller();
    auto request = caller.request(colourClip(), QStringLiteral("Clip"));
    request.fullScreen = true;
    players.play(std::move(request));
    ASSERT_TRUE(spinUntil([&] { return players.isFullScreen(); }, 5000));
    ASSERT_TRUE(waitForPlaying(0.3));
    QPointer<QQuickWindow> window = players.window();
    // Starts as true so that the test fails if the signal below never arrives with the window
    // gone.
    bool fullScreenAtClose = true;
    caller.events.clear();

    // Looked at as the close callback runs.
    bool seen = false;
    // Catches the first moment the controller has no window. The flag keeps later signals from
    // overwriting the result, and a window already deleted counts as not full screen.
    QObject::connect(&players, &PlayerWindowController::windowChanged, [&] {
        if (!seen && !players.window()) {
            seen = true;
            fullScreenAtClose = window && (window->windowStates() & Qt::WindowFullScreen);
        }
    });
    players.close();
    // Waited for and not checked at once, because the full-screen state has to be left before the
    // close is reported.
    ASSERT_TRUE(spinUntil([&] { return caller.count(QStringLiteral("closed")) == 1; }, 5000));
    // Time for a second report to turn up, if there were one.
    spinFor(200);
    EXPECT_EQ(caller.count(QStringLiteral("closed")), 1);
    EXPECT_FALSE(fullScreenAtClose);
    EXPECT_EQ(players.window(), nullptr);
    EXPECT_EQ(players.vlc(), nullptr);
    EXPECT_FALSE(players.pendingCloseNotify().has_value());
    players.close(); // nothing left to close
    EXPECT_EQ(caller.count(QStringLiteral("closed")), 1);
}

TEST_F(PlayerWindowTest, ClosingTheWindowFromOutsideTearsDownOnce) {
    Caller& caller = newCaller();
    players.play(caller.request(colourClip(), QStringLiteral("Clip")));
    ASSERT_TRUE(waitForPlaying(0.3));
    // Closes the QWindow itself, without going through the controller, which must notice and have
    // dropped its window by the time the call returns.
    players.window()->close();
    EXPECT_EQ(players.window(), nullptr);
    EXPECT_EQ(players.nowPlaying(), nullptr);
    spinFor(200);
    EXPECT_EQ(caller.count(QStringLiteral("closed")), 1);
    EXPECT_GT(caller.lastPosition, 0.2);
}

// Giving up is not the end of the file: the caller hears of it through its own path.
TEST_F(PlayerWindowTest, AFailedPlaybackIsReportedAsAFailureNotAnEnd) {
    Caller& caller = newCaller();
    players.play(caller.request(Clips::get().broken, QStringLiteral("Broken")));
    // Waits for either outcome, so a wrong "finished" ends the wait at once instead of running out
    // the 30 s.
    ASSERT_TRUE(spinUntil(
        [&] {
            return caller.events.contains(QStringLiteral("finished")) ||
                   std::any_of(caller.events.begin(), caller.events.end(),
                               [](const QString& e) { return e.startsWith("failed: "); });
        },
        30000));
    spinFor(200);
    EXPECT_EQ(caller.count(QStringLiteral("finished")), 0);
    // Fatal on purpose: the next check calls first(), which needs a non-empty list.
    ASSERT_EQ(caller.events.filter(QStringLiteral("failed: ")).size(), 1)
        << caller.events.join(", ").toStdString();
    EXPECT_EQ(caller.events.filter(QStringLiteral("failed: ")).first(),
              QStringLiteral("failed: ") + players.vlc()->failureMessage());
    EXPECT_NE(players.window(), nullptr) << "the window stays open on a failure";
}

// The caller's substitute source reaches the presentation's engine: a file that does not play
// is replaced by the substitute, and nothing fails.
TEST_F(PlayerWindowTest, TheFallbackProviderReachesTheEngine) {
    Caller& caller = newCaller();
    int asked = 0;
    // The lambda is a coroutine, and its captures live in the lambda object and not in the
    // coroutine's frame, so that object must stay alive until the task has finished.
    players.setFallbackProvider([&asked]() -> QCoro::Task<PlaybackController::Substitute> {
        ++asked;
        co_return PlaybackController::Substitute{QUrl::fromLocalFile(colourClip()), QString()};
    });
    players.play(caller.request(Clips::get().broken, QStringLiteral("Broken")));
    ASSERT_TRUE(waitForPlaying(0.3)) << caller.events.join(", ").toStdString();
    // One request for a substitute is enough; more would mean the engine kept asking after it had
    // one.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(caller.events.filter(QStringLiteral("failed")).isEmpty());
}

TEST_F(PlayerWindowTest, APlaybackThatEndsIsFinishedNotFailed) {
    Caller& caller = newCaller();
    players.play(caller.request(Clips::get().shortClip, QStringLiteral("Short")));
    // The unanchored pattern takes either ending, so a failure is seen at once and not after 90 s.
    ASSERT_TRUE(spinUntil(
        [&] { return !caller.events.filter(QRegularExpression("finished|failed")).isEmpty(); }, 90000));
    EXPECT_EQ(caller.events.filter(QStringLiteral("failed: ")).size(), 0)
        << caller.events.join(", ").toStdString();
    EXPECT_EQ(caller.count(QStringLiteral("finished")), 1);
}

// The transport's full-screen button toggles the window and flips its symbol; full screen
// entered some other way leaves the symbol alone, as it is read only when the bar appears.
TEST_F(PlayerWindowTest, TheFullScreenSymbolFollowsTheWindow) {
    Caller& caller = newCaller();
    players.play(caller.request(colourClip(), QStringLiteral("Clip")));
    QQuickItem* button = find("fullScreenButton");
    ASSERT_NE(button, nullptr);
    const QString enter = QStringLiteral("arrow.up.left.and.arrow.down.right");
    const QString leave = QStringLiteral("arrow.down.right.and.arrow.up.left");
    EXPECT_EQ(button->property("symbol").toString(), enter);
    // Raises the button's signal directly, so the test depends neither on the pointer nor on the
    // chrome being visible.
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(spinUntil([&] { return players.isFullScreen(); }, 5000));
    EXPECT_EQ(button->property("symbol").toString(), leave);
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(spinUntil([&] { return !players.isFullScreen(); }, 5000));
    EXPECT_EQ(button->property("symbol").toString(), enter);
    // The window changes state here without the button, and the symbol is still expected to
    // follow, within 2 s.
    players.window()->showFullScreen(); // not through the button
    ASSERT_TRUE(spinUntil([&] { return players.isFullScreen(); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return button->property("symbol").toString() == leave; }, 2000));
    players.window()->showNormal();
    ASSERT_TRUE(spinUntil([&] { return !players.isFullScreen(); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return button->property("symbol").toString() == enter; }, 2000));
}

// Listens on the root window for what clients ask the window manager.
class WindowManagerEar {
public:
    // Uses a connection of its own, so its event queue is separate from the one Qt reads. It must
    // exist before the request is made, since the server does not replay earlier events.
    WindowManagerEar() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Requests to the window manager are sent to the root window, and this mask lets an
        // ordinary client receive them too. The redirect mask would not do, as only one client at
        // a time may hold it.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_state = atom(m_connection, "_NET_WM_STATE");
        m_sticky = atom(m_connection, "_NET_WM_STATE_STICKY");
    }
    ~WindowManagerEar() { xcb_disconnect(m_connection); }
    // Whether a request to make `window` sticky has come.
    bool heardSticky(xcb_window_t window) {
        // Empties the queue without blocking, which suits being called again and again from
        // spinUntil().
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The top bit marks events sent by another client, as these messages are: a client
            // message, type 33, arrives as 161, and the mask turns it back into 33.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // The first value, 1, means "add", and the next two can each name a state, so
                // sticky may be asked for alone or beside another state.
                if (message->window == window && message->type == m_state && message->data.data32[0] == 1 &&
                    (message->data.data32[1] == m_sticky || message->data.data32[2] == m_sticky))
                    m_heard = true;
            }
            // Each polled event is allocated for the caller, who must free it.
            std::free(event);
        }
        return m_heard;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_state = 0;
    xcb_atom_t m_sticky = 0;
    // Stays set once heard, because the event that proved it has been taken off the queue.
    bool m_heard = false;
};

TEST_F(PlayerWindowTest, KeepBrowsingFloatsASmallWindowInTheCorner) {
    // Created before play() so that no request can slip by unheard.
    WindowManagerEar ear;
    Caller& caller = newCaller();
    auto request = caller.request(colourClip(), QStringLiteral("Clip"));
    request.fullScreen = true;
    players.play(std::move(request));
    ASSERT_TRUE(spinUntil([&] { return players.isFullScreen(); }, 5000));
    ASSERT_TRUE(waitForPlaying(0.3));
    QQuickWindow* window = players.window();

    players.shrinkToMini();
    EXPECT_FALSE(players.isFullScreen());
    // The reshape is delayed: full screen is left at once, but the window must not yet be mini
    // after 150 ms.
    spinFor(150);
    EXPECT_FALSE(players.isMini()) << "reshaped before the delay";
    ASSERT_TRUE(spinUntil([&] { return players.isMini(); }, 2000));
    const QRect area = window->screen()->availableGeometry();
    // QRect::right() is x + width - 1, hence the + 1. On a free area of 1920 by 1080 at the origin
    // the corner is 1920 - 480 - 24 = 1416 across and 1080 - 270 - 24 = 786 down.
    const QPoint corner(area.right() + 1 - 480 - 24, area.bottom() + 1 - 270 - 24);
    ASSERT_TRUE(spinUntil(
        [&] { return window->size() == QSize(480, 270) && window->framePosition() == corner; }, 3000))
        << window->width() << "x" << window->height() << " at " << window->framePosition().x() << ","
        << window->framePosition().y();
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(spinUntil([&] { return ear.heardSticky(xcb_window_t(window->winId())); }, 3000));
    EXPECT_EQ(players.window(), window) << "the same window";

    // Playback carries on.
    const double at = players.vlc()->timePosition();
    ASSERT_TRUE(spinUntil([&] { return players.vlc()->timePosition() > at + 0.5; }, 5000));
    EXPECT_EQ(players.vlc()->phaseKind(), Phase::Playing);
    EXPECT_TRUE(caller.events.filter("closed").isEmpty());
    spinFor(300);
    keepShot(window->grabWindow(), QStringLiteral("mini-player.png"));
    keepShot(window->screen()->grabWindow(0).toImage(), QStringLiteral("mini-player-desktop.png"));

    // Resizing keeps 16 : 9.
    window->resize(640, 300);
    // The width wins and the height follows: 640 * 9 / 16 = 360, not the 300 asked for.
    ASSERT_TRUE(spinUntil([&] { return window->size() == QSize(640, 360); }, 3000))
        << window->width() << "x" << window->height();
}

TEST_F(PlayerWindowTest, KeepBrowsingWithoutAPlayerOrClosedMeanwhileDoesNothing) {
    players.shrinkToMini();
    // Long enough for a delayed reshape to fire, had one been started without a window.
    spinFor(600);
    EXPECT_EQ(players.window(), nullptr);
    EXPECT_FALSE(players.isMini());

    Caller& caller = newCaller();
    players.play(caller.request(colourClip(), QStringLiteral("Clip")));
    players.shrinkToMini();
    // Closes while the reshape is still pending; it must then neither bring a window back nor mark
    // the player as mini.
    players.close();
    spinFor(700);
    EXPECT_EQ(players.window(), nullptr);
    EXPECT_FALSE(players.isMini());
    EXPECT_EQ(caller.count(QStringLiteral("closed")), 1);
}

// A new title after the mini player opens an ordinary window again.
TEST_F(PlayerWindowTest, ANewTitleAfterTheMiniPlayerIsAnOrdinaryWindow) {
    Caller& first = newCaller();
    Caller& second = newCaller();
    players.play(first.request(colourClip(), QStringLiteral("First")));
    players.shrinkToMini();
    ASSERT_TRUE(spinUntil([&] { return players.isMini(); }, 10000));
    players.play(second.request(colourClip(), QStringLiteral("Second")));
    // Checked straight after play(), so the mini state has to be reset within the call and not by
    // a later event.
    EXPECT_FALSE(players.isMini());
    EXPECT_EQ(players.window()->size(), QSize(1280, 720));
    EXPECT_FALSE(players.window()->flags() & Qt::WindowStaysOnTopHint);
}

// The desktop's media controls drive the real engine through Now Playing.
TEST_F(PlayerWindowTest, MediaControlsDriveThePlayback) {
    // Acts as a separate client on the bus, so the calls below travel the way a desktop's controls
    // would.
    BusPeer controls(QStringLiteral("media-controls"));
    const QString service = NowPlaying::serviceName, path = NowPlaying::objectPath;
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    Caller& caller = newCaller();
    auto request = caller.request(colourClip(), QStringLiteral("Blue"));
    request.subtitle = QStringLiteral("Flat");
    request.knownDuration = 30;
    players.play(std::move(request));
    ASSERT_TRUE(waitForPlaying(0.3));
    ASSERT_TRUE(spinUntil(
        [&] { return controls.property(service, path, player, "PlaybackStatus") == "Playing"; }, 5000));
    QVariantMap metadata;
    // The map arrives still marshalled as a QDBusArgument and has to be streamed out before it can
    // be read.
    qvariant_cast<QDBusArgument>(controls.property(service, path, player, "Metadata")) >> metadata;
    EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("Blue"));
    EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Flat")});
    // Times on the bus are in microseconds, so 30 s is 30000000.
    EXPECT_NEAR(metadata.value("mpris:length").toLongLong() / 1e6, 30, 0.5);

    controls.call(service, path, player, "PlayPause");
    ASSERT_TRUE(spinUntil([&] { return players.vlc()->paused(); }, 5000));
    EXPECT_TRUE(spinUntil(
        [&] { return controls.property(service, path, player, "PlaybackStatus") == "Paused"; }, 5000));

    // Seek is relative: 10 s on from a paused position a little past 0.3 s. Asking only for more
    // than 9 leaves room for an inexact landing.
    controls.call(service, path, player, "Seek", {qlonglong(10000000)});
    ASSERT_TRUE(spinUntil([&] { return players.vlc()->timePosition() > 9; }, 5000))
        << players.vlc()->timePosition();
    // SetPosition names the track it is meant for, and a call with another ID is to be ignored, so
    // the current one is read first.
    const QString track = players.nowPlaying()->trackId();
    controls.call(service, path, player, "SetPosition",
                  {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(20000000)});
    ASSERT_TRUE(spinUntil([&] { return players.vlc()->timePosition() > 19.5; }, 5000))
        << players.vlc()->timePosition();
    // Playback is still paused, so the position does not drift between the seek and this reading.
    EXPECT_NEAR(controls.property(service, path, player, "Position").toLongLong() / 1e6, 20, 1.0);

    players.close();
    // The bus name must be given up within close(), since nothing spins before this check.
    EXPECT_FALSE(controls.hasOwner(service));
}

} // namespace
