// The player window's frame on an X server of its own, with openbox as the window manager and
// without one (".bare"): no title bar of the manager's, moved by a drag on its background,
// resized at its edges, controls keeping their drags, the mini player frameless too, and black
// before its first frame. Pointer input is real X input (XTest), so the window manager sees it.
#include "player/PlayerWindowController.h"

#include "PlaybackHarness.h"
#include "TestSupport.h"
#include "X11Support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

namespace {

using Phase = PlaybackController::PhaseKind;

bool managed() {
    return qgetenv("VANTILE_WINDOW_MANAGER") != "none";
}

xcb_screen_t* firstScreen(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// Whether a window manager has said that it runs (EWMH's check window on the root).
bool windowManagerRuns() {
    xcb_connection_t* c = xcb();
    auto* reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, firstScreen(c)->root,
                                                atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
                               nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return runs;
}

// Real pointer input through the X server.
void fake(uint8_t type, uint8_t detail, QPoint at = {}) {
    xcb_connection_t* c = xcb();
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME,
                        type == XCB_MOTION_NOTIFY ? firstScreen(c)->root : XCB_NONE, int16_t(at.x()),
                        int16_t(at.y()), 0);
    xcb_flush(c);
}
void pointerTo(QPoint global) {
    fake(XCB_MOTION_NOTIFY, 0, global);
}

// The screen as the X server holds it, on a connection of its own: it answers while the
// application's event loop stands still.
class ScreenReader {
public:
    ScreenReader() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~ScreenReader() { xcb_disconnect(m_c); }

    QRgb pixel(QPoint at) const {
        auto* reply =
            xcb_get_image_reply(m_c,
                                xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, firstScreen(m_c)->root,
                                              int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
                                nullptr);
        QRgb value = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4) {
            const uint8_t* p = xcb_get_image_data(reply);
            value = qRgb(p[2], p[1], p[0]);
        }
        std::free(reply);
        return value;
    }
    bool viewable(xcb_window_t window) const {
        auto* reply = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
        const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return result;
    }
    // Where the window's top left corner is on the screen.
    QPoint origin(xcb_window_t window) const {
        auto* reply = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, window, firstScreen(m_c)->root, 0, 0), nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
        std::free(reply);
        return at;
    }
    // The root window's background, so the whole screen shows it where no window is.
    void paintScreen(uint32_t pixel) {
        const xcb_window_t root = firstScreen(m_c)->root;
        xcb_change_window_attributes(m_c, root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(m_c, 0, root, 0, 0, 0, 0);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    xcb_connection_t* m_c;
};

class WindowFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { preparePlayback(); }
    void SetUp() override {
        if (managed()) {
            ASSERT_TRUE(spinUntil(windowManagerRuns, 20000)) << "openbox did not come up";
        }
    }
    void TearDown() override {
        fake(XCB_BUTTON_RELEASE, 1);
        players.finishClose(false);
        spinFor(100);
    }

    QQuickWindow* open() {
        PlayRequest request;
        request.url = QUrl::fromLocalFile(PictureClips::get().quadrants);
        request.title = QStringLiteral("Quadrants");
        players.play(std::move(request));
        QQuickWindow* window = players.window();
        if (!window) return nullptr;
        if (!spinUntil(
                [&] {
                    return window->isExposed() && players.vlc() &&
                           players.vlc()->phaseKind() == Phase::Playing;
                },
                20000))
            return nullptr;
        spinFor(300); // the window manager's placement
        return window;
    }
    QQuickItem* find(const char* name) {
        QList<QQuickItem*> items{players.window()->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (item->objectName() == QLatin1String(name)) return item;
            items += item->childItems();
        }
        return nullptr;
    }
    // Presses at `from`, moves in steps to `to`, releases.
    void drag(QPoint from, QPoint to) {
        pointerTo(from);
        spinFor(100);
        fake(XCB_BUTTON_PRESS, 1);
        spinFor(100);
        const int steps = 30;
        for (int i = 1; i <= steps; ++i) {
            pointerTo(from + (to - from) * i / steps);
            spinFor(25);
        }
        spinFor(200);
        fake(XCB_BUTTON_RELEASE, 1);
        spinFor(200);
    }

    PlayerWindowController players;
};

} // namespace

TEST_F(WindowFrame, HasNoTitleBarOfTheWindowManagers) {
    if (!managed()) GTEST_SKIP() << "no window manager, no frame";
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->frameMargins().isNull())
        << "frame margins " << window->frameMargins().top() << ", " << window->frameMargins().left();
    EXPECT_EQ(window->framePosition(), window->position());
    EXPECT_TRUE(find("closeButton")) << "the chrome holds the close button";
    keepShot(window->screen()->grabWindow(0).toImage(), QStringLiteral("player-window-openbox.png"));
}

// A drag on the background moves the window; one on a control stays the control's.
TEST_F(WindowFrame, DraggingTheBackgroundMovesTheWindowAndAControlsDragStaysTheControls) {
    if (!managed()) GTEST_SKIP() << "moves are the window manager's";
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);

    const QPoint before = window->position();
    const QSize size = window->size();
    const QPoint middle = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
    drag(middle, middle + QPoint(160, 100));
    ASSERT_TRUE(spinUntil([&] { return window->position().x() >= before.x() + 100; }, 5000))
        << "at " << window->position().x() << "," << window->position().y() << ", was " << before.x() << ","
        << before.y();
    EXPECT_GE(window->position().y(), before.y() + 50);
    EXPECT_EQ(window->size(), size);

    QQuickItem* button = find("playButton");
    ASSERT_NE(button, nullptr);
    const QPoint moved = window->position();
    const QPoint onButton = button->mapToGlobal(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    drag(onButton, onButton + QPoint(200, -60));
    spinFor(300);
    EXPECT_EQ(window->position(), moved) << "a drag from the play button moved the window";
}

TEST_F(WindowFrame, DraggingAnEdgeResizesTheWindow) {
    if (!managed()) GTEST_SKIP() << "resizes are the window manager's";
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    const QSize before = window->size();
    const QPoint position = window->position();
    const struct {
        const char* edge;
        QPoint at;
        QPoint by;
        QSize grows;
    } edges[] = {
        {"right", {before.width() - 2, before.height() / 2}, {-120, 0}, {-120, 0}},
        {"bottom right", {before.width() - 3, before.height() - 3}, {60, 40}, {60, 40}},
    };
    QSize expected = before;
    for (const auto& e : edges) {
        SCOPED_TRACE(e.edge);
        const QPoint at = window->mapToGlobal(QPoint(e.at.x() * window->width() / before.width(),
                                                     e.at.y() * window->height() / before.height()));
        expected += e.grows;
        drag(at, at + e.by);
        EXPECT_TRUE(spinUntil(
            [&] {
                return std::abs(window->width() - expected.width()) <= 12 &&
                       std::abs(window->height() - expected.height()) <= 12;
            },
            5000))
            << window->width() << "x" << window->height() << ", want about " << expected.width() << "x"
            << expected.height();
        expected = window->size();
    }
    EXPECT_EQ(window->position(), position) << "a resize at the right and bottom edges moved the window";
}

// The floating mini player is the same frameless window, in the corner of the usable area.
TEST_F(WindowFrame, TheMiniPlayerFloatsWithoutAFrame) {
    if (!managed()) GTEST_SKIP() << "the bare server's case is the player window's own test";
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    players.shrinkToMini();
    ASSERT_TRUE(spinUntil([&] { return players.isMini(); }, 5000));
    const QRect area = window->screen()->availableGeometry();
    const QPoint corner(area.right() + 1 - 480 - 24, area.bottom() + 1 - 270 - 24);
    EXPECT_TRUE(
        spinUntil([&] { return window->size() == QSize(480, 270) && window->position() == corner; }, 5000))
        << window->width() << "x" << window->height() << " at " << window->x() << "," << window->y();
    EXPECT_TRUE(window->frameMargins().isNull());
    spinFor(500);
    keepShot(window->screen()->grabWindow(0).toImage(), QStringLiteral("mini-player-openbox.png"));
}

// Between mapping and its first frame the window is black, not a copy of what was under it. (A
// first frame drawn meanwhile is black there too: the point is away from the overlay's lines.)
TEST_F(WindowFrame, IsBlackBeforeItsFirstFrame) {
    ScreenReader screen;
    screen.paintScreen(0xE02020);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QColor(screen.pixel(area.center())), QColor(0xE0, 0x20, 0x20));

    PlayRequest request;
    request.url = QUrl::fromLocalFile(PictureClips::get().quadrants);
    request.title = QStringLiteral("Quadrants");
    players.play(std::move(request));
    QQuickWindow* window = players.window();
    ASSERT_NE(window, nullptr);
    // The application's event loop does not turn here, so Qt Quick draws nothing meanwhile.
    const xcb_window_t id = xcb_window_t(window->winId());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!screen.viewable(id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(screen.viewable(id)) << "the window was never mapped";
    const QPoint at = screen.origin(id) + QPoint(200, 150);
    const QRgb first = screen.pixel(at);
    EXPECT_EQ(QColor(first), QColor(Qt::black))
        << "showed " << QColor(first).name().toStdString() << " at " << at.x() << "," << at.y();

    ASSERT_TRUE(
        spinUntil([&] { return players.vlc() && players.vlc()->phaseKind() == Phase::Playing; }, 20000));
    screen.paintScreen(0);
}
