/*
 * Checks which key presses a page's key monitor hands to its handler, which it leaves alone, and
 * when a mouse-move monitor reports movement. The fixture loads a QML page into a main window and
 * sets a handler that logs its argument in seen and answers with uses; keys that get past the
 * monitor land in the page's own list, read through passed(). A test sends keys with QTest and
 * compares the two lists. The main window must be active and the page focused before a key is
 * sent, which SetUp arranges and tests restore after a popup or another window was up.
 */
#include "design/KeyMonitor.h"

#include <QDir>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using D = NavigationDirection::Direction;

NavigationKey arrow(D direction) {
    NavigationKey key;
    key.direction = direction;
    return key;
}
NavigationKey returnKey() {
    NavigationKey key;
    key.isReturn = true;
    return key;
}
NavigationKey escapeKey() {
    NavigationKey key;
    key.isEscape = true;
    return key;
}

// A key without a navigation meaning must give an empty optional, which does not compare equal to
// a NavigationKey with nothing set. Return and the keypad's Enter share one result.
TEST(NavigationKeyTest, QtKeysMapToNavigationKeys) {
    struct Case {
        int key;
        std::optional<NavigationKey> made;
    };
    const Case cases[] = {
        {Qt::Key_Return, returnKey()},  {Qt::Key_Enter, returnKey()},     {Qt::Key_Escape, escapeKey()},
        {Qt::Key_Left, arrow(D::Left)}, {Qt::Key_Right, arrow(D::Right)}, {Qt::Key_Up, arrow(D::Up)},
        {Qt::Key_Down, arrow(D::Down)}, {Qt::Key_Space, std::nullopt},    {Qt::Key_A, std::nullopt},
        {Qt::Key_Tab, std::nullopt},
    };
    for (const Case& c : cases) {
        // The trace adds the Qt key number to a failure, so the row of the table can be found.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NavigationKey::fromQtKey(c.key), c.made);
    }
    // The table proves little if different keys compare equal, so a difference in direction and a
    // difference in flags are both checked.
    EXPECT_NE(arrow(D::Left), arrow(D::Right));
    EXPECT_NE(returnKey(), escapeKey());
}

// A page with a monitor, a text field, a popup (a sheet) and a key reader that records what
// gets past the monitor; in the main window, with a player window beside it.
class KeyMonitorTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests use page and monitor
    // without checking them again.
    void SetUp() override {
        // The import path has to be known before setData compiles the imports of the page.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
Item {
    width: 400; height: 300
    property var passed: []
    focus: true
    Keys.onPressed: event => passed.push(event.key)
    KeyMonitor { objectName: "monitor" }
    TextField { objectName: "field"; y: 200; width: 200 }
    Popup { objectName: "sheet"; width: 200; height: 100; modal: true }
    Menu { objectName: "menu"; MenuItem { text: "One" } }
    ToolTip { objectName: "tip"; text: "Rescan library" }
    Shortcut {
        objectName: "shortcut"; sequence: "Escape"; enabled: false
        property int fired: 0
        onActivated: fired++
    }
}
)",
                          QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Page.qml")));
        // If loading fails or the root is no QQuickItem, page stays null and the next line stops
        // with the component's error text.
        page.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(page) << component.errorString().toStdString();
        main.resize(400, 300);
        // This sets the visual parent alone: the window draws the page, but the unique_ptr still
        // owns it.
        page->setParentItem(main.contentItem());
        monitor = page->findChild<KeyMonitor*>(QStringLiteral("monitor"));
        ASSERT_TRUE(monitor);
        // The answer is read from uses at each call, so a test can change it between two key
        // clicks. True means the key is used and goes no further.
        monitor->setHandler([this](const NavigationKey& key) {
            seen.append(key);
            return uses;
        });
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // The window is activated first and the page focused after it, since keys go to the focus
        // item of the active window.
        activate(main);
        page->forceActiveFocus();
        player.setObjectName(QStringLiteral("vantile.player"));
        player.resize(200, 200);
    }

    // The page goes while seen still exists: seen is declared after page, so plain member
    // destruction would take it away first and leave the handler with a dead list.
    void TearDown() override {
        mouse.reset();
        page.reset();
    }

    // A mouse-move monitor made in QML and put in the shown player window.
    void showMouseMonitorInPlayer() {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantile.Design\nMouseMoveMonitor {}",
                          QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Mouse.qml")));
        // The fixture owns the monitor; the player's content item is just its visual parent.
        mouse.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(mouse);
        player.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
        mouse->setParentItem(player.contentItem());
    }

    // Activation is a request to the window system that completes later, hence the wait. Keys sent
    // before it could be judged against the wrong active window.
    static void activate(QWindow& window) {
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Modifier keys are filtered out because QTest sends them as presses of their own: Ctrl+Left
    // also puts Key_Control in the page's list, which says nothing about the monitor.
    QList<int> passed() const {
        QList<int> keys;
        for (const QVariant& v : page->property("passed").toList())
            if (!QList<int>{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_Alt}.contains(v.toInt()))
                keys.append(v.toInt());
        return keys;
    }

    // Popups and the shortcut are QObjects but not items, so the search is for QObject. An unknown
    // name gives null.
    QObject* part(const char* name) const { return page->findChild<QObject*>(QLatin1String(name)); }

    // Declared first and so destroyed last, after the windows and the objects made with it.
    QQmlEngine engine;
    QQuickWindow main;
    QQuickWindow player;
    std::unique_ptr<QQuickItem> page;
    std::unique_ptr<QQuickItem> mouse;
    // Not owned: it lives in the page's object tree and is gone once page is reset.
    KeyMonitor* monitor = nullptr;
    QList<NavigationKey> seen;
    bool uses = true;
};

TEST_F(KeyMonitorTest, KeysOnThePageBecomeNavigationKeys) {
    EXPECT_TRUE(monitor->installed());
    QTest::keyClick(&main, Qt::Key_Left);
    QTest::keyClick(&main, Qt::Key_Left, Qt::ControlModifier); // modifiers do not matter
    QTest::keyClick(&main, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&main, Qt::Key_Return);
    // The keypad's Enter has a key code and a modifier of its own, and still counts as Return.
    QTest::keyClick(&main, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&main, Qt::Key_Escape);
    // A has no navigation meaning, so the handler is not asked and the key reaches the page
    // although uses is true.
    QTest::keyClick(&main, Qt::Key_A);
    const QList<NavigationKey> expected = {arrow(D::Left), arrow(D::Left), arrow(D::Down),
                                           returnKey(),    returnKey(),    escapeKey()};
    EXPECT_EQ(seen, expected);
    // Used keys go no further; others do.
    EXPECT_EQ(passed(), QList<int>{Qt::Key_A});
}

// Being asked does not swallow a key: with uses false the same Escape shows up in both lists.
TEST_F(KeyMonitorTest, AKeyTheHandlerDoesNotUseGoesOn) {
    uses = false;
    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_EQ(seen, QList<NavigationKey>{escapeKey()});
    EXPECT_EQ(passed(), QList<int>{Qt::Key_Escape});
}

// Qt sends a ShortcutOverride event ahead of the key press and matches shortcuts between them. The
// monitor has to claim the key before the shortcut fires, yet one click must not call the handler
// twice.
TEST_F(KeyMonitorTest, AKeyTheHandlerUsesTriggersNoShortcutOfTheWindow) {
    QObject* shortcut = part("shortcut");
    // The shortcut is off in the page's text, because it would take the Escape that other tests
    // expect to find in passed().
    shortcut->setProperty("enabled", true);
    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_EQ(seen, QList<NavigationKey>{escapeKey()}) << "asked once";
    EXPECT_EQ(shortcut->property("fired").toInt(), 0);
    EXPECT_TRUE(passed().isEmpty());
    // Not used, the key is the shortcut's; the handler is still asked only once.
    uses = false;
    seen.clear();
    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_EQ(seen, QList<NavigationKey>{escapeKey()});
    // One, not two: the first click was used by the handler and the second alone got through.
    EXPECT_EQ(shortcut->property("fired").toInt(), 1);
}

// The focus decides here, not the key: Return and Escape are withheld from the handler just like
// the arrow that moves the caret.
TEST_F(KeyMonitorTest, KeysTypedIntoATextFieldAreLeftAlone) {
    auto* field = qobject_cast<QQuickItem*>(part("field"));
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(&main, Qt::Key_Left);
    QTest::keyClick(&main, Qt::Key_Return);
    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(KeyMonitorTest, KeysWhileASheetOrMenuIsOpenAreLeftAlone) {
    for (const char* name : {"sheet", "menu"}) {
        SCOPED_TRACE(name);
        QObject* popup = part(name);
        QMetaObject::invokeMethod(popup, "open");
        // The property opened turns true once the enter transition is over, so the keys meet a
        // popup that is fully up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 3000));
        // (Return and Escape would pick from or close the menu.)
        QTest::keyClick(&main, Qt::Key_Down);
        QTest::keyClick(&main, Qt::Key_Left);
        if (QByteArray(name) == "sheet") {
            QTest::keyClick(&main, Qt::Key_Return);
            QTest::keyClick(&main, Qt::Key_Escape);
        }
        EXPECT_TRUE(seen.isEmpty());
        QMetaObject::invokeMethod(popup, "close");
        // The popup stays visible until its exit transition ends. Without the wait the next round,
        // or the last key below, could still meet it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 3000));
        // The popup may have taken the focus, so the page gets it back before the next round and
        // before the final key.
        page->forceActiveFocus();
    }
    // Closed again, the page has its keys back.
    QTest::keyClick(&main, Qt::Key_Right);
    EXPECT_EQ(seen, QList<NavigationKey>{arrow(D::Right)});
}

// A tooltip is no popup over the page: the page keeps its keys.
TEST_F(KeyMonitorTest, KeysReachThePageUnderATooltip) {
    QObject* tip = part("tip");
    QMetaObject::invokeMethod(tip, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 3000));
    QTest::keyClick(&main, Qt::Key_Right);
    EXPECT_EQ(seen, QList<NavigationKey>{arrow(D::Right)});
}

TEST_F(KeyMonitorTest, KeysInAnotherWindowAreLeftAlone) {
    // A sheet or dialog in a window of its own, over the main one.
    QQuickWindow sheet;
    // The transient parent makes the window a dialog of the main one, the closest case to a sheet
    // over the page.
    sheet.setTransientParent(&main);
    sheet.resize(200, 100);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    activate(sheet);
    QTest::keyClick(&sheet, Qt::Key_Left);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // Nor while it is up and active, with a key sent to the main window.
    QTest::keyClick(&main, Qt::Key_Left);
    EXPECT_TRUE(seen.isEmpty());
    sheet.close();
    // Closing the sheet does not promise that the main window is active again by the next line, so
    // this is requested and awaited.
    activate(main);
    QTest::keyClick(&main, Qt::Key_Up);
    EXPECT_EQ(seen, QList<NavigationKey>{arrow(D::Up)});
}

// The page stays visible and its monitor installed throughout; that the keys belong to another
// window is enough to ignore them.
TEST_F(KeyMonitorTest, KeysInThePlayerWindowNeverReachThePage) {
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
    activate(player);
    QTest::keyClick(&player, Qt::Key_Left);
    QTest::keyClick(&player, Qt::Key_Escape);
    QTest::keyClick(&player, Qt::Key_Return);
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(KeyMonitorTest, APageOffScreenHearsNothingAndReinstallsWhenShown) {
    QSignalSpy changes(monitor, &KeyMonitor::installedChanged);
    page->setVisible(false);
    EXPECT_FALSE(monitor->installed());
    QTest::keyClick(&main, Qt::Key_Left);
    EXPECT_TRUE(seen.isEmpty());
    page->setVisible(true);
    page->setVisible(true);
    EXPECT_TRUE(monitor->installed());
    // One change for hiding and one for showing. The second setVisible(true) changes nothing and
    // must not announce or install anything.
    EXPECT_EQ(changes.count(), 2);
    // The focus is set again so that the count below does not depend on what hiding did to it.
    page->forceActiveFocus();
    QTest::keyClick(&main, Qt::Key_Left);
    // One monitor: one call.
    EXPECT_EQ(seen, QList<NavigationKey>{arrow(D::Left)});
}

// The handler is a script function here. Right has a direction, so its number is pushed and true
// is returned; Escape has none and is no Return, so "escape" is pushed and false is returned.
TEST_F(KeyMonitorTest, TheQmlHandlerGetsTheKey) {
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Vantile.Design
KeyMonitor {
    property var got: []
    handler: key => { got.push(key.hasDirection ? key.direction : (key.isReturn ? "return" : "escape")); return key.hasDirection }
}
)",
                      QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Monitor.qml")));
    std::unique_ptr<QQuickItem> qmlMonitor(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(qmlMonitor) << component.errorString().toStdString();
    page->setVisible(false); // only the QML one listens
    qmlMonitor->setParentItem(main.contentItem());
    QTest::keyClick(&main, Qt::Key_Right);
    QTest::keyClick(&main, Qt::Key_Escape);
    const QVariantList got = qmlMonitor->property("got").toList();
    // Fatal, because the next lines index the list.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].toInt(), int(D::Right));
    EXPECT_EQ(got[1].toString(), "escape");
}

TEST_F(KeyMonitorTest, PointerMovesAreReportedForThePlayerWindowOnly) {
    // A failed ASSERT inside a helper leaves the helper alone; this wrapper makes it end the test
    // too, before mouse is used.
    ASSERT_NO_FATAL_FAILURE(showMouseMonitorInPlayer());
    auto* mover = qobject_cast<MouseMoveMonitor*>(mouse.get());
    ASSERT_TRUE(mover->installed());
    QSignalSpy moves(mover, &MouseMoveMonitor::moved);
    QTest::mouseMove(&main, QPoint(50, 50));
    QTest::mouseMove(&main, QPoint(60, 70));
    EXPECT_EQ(moves.count(), 0);
    QTest::mouseMove(&player, QPoint(20, 30));
    QTest::mouseMove(&player, QPoint(40, 50));
    // The press is at the last position and the release at the end of the drag, so neither adds a
    // move: 20,30 then 40,50 then 80,90 makes 3.
    QTest::mousePress(&player, Qt::LeftButton, {}, QPoint(40, 50));
    QTest::mouseMove(&player, QPoint(80, 90)); // a drag
    QTest::mouseRelease(&player, Qt::LeftButton, {}, QPoint(80, 90));
    ASSERT_EQ(moves.count(), 3);
    EXPECT_EQ(moves[0][0].toPointF(), QPointF(20, 30));
    EXPECT_EQ(moves[2][0].toPointF(), QPointF(80, 90));
}

// A move event that finds the pointer where the last one left it is the window or the scene
// changing under a resting pointer: no movement.
TEST_F(KeyMonitorTest, APointerAtRestIsNoMovement) {
    ASSERT_NO_FATAL_FAILURE(showMouseMonitorInPlayer());
    QSignalSpy moves(qobject_cast<MouseMoveMonitor*>(mouse.get()), &MouseMoveMonitor::moved);
    // The event is built by hand because local and global positions must vary independently, which
    // QTest::mouseMove does not offer. sendEvent delivers at once, so a count can be read right
    // after it.
    const auto send = [&](QPointF local, QPointF global) {
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&player, &move);
    };
    // The first event counts. The second repeats it, and the third changes the local position but
    // keeps global 120,130, so the count stays 1.
    send({20, 30}, {120, 130});
    send({20, 30}, {120, 130});
    send({25, 35}, {120, 130}); // the window moved, the pointer did not
    EXPECT_EQ(moves.count(), 1);
    // The global x goes from 120 to 121, which is movement; what is reported is the local
    // position, 26,35.
    send({26, 35}, {121, 130});
    ASSERT_EQ(moves.count(), 2);
    EXPECT_EQ(moves[1][0].toPointF(), QPointF(26, 35));
}

} // namespace
