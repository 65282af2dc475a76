// The help text of controls (HelpTip) in a window, driven by pointer, key and wheel events: it
// shows only while its control is under the pointer and on screen, and makes way for clicks,
// keys and popups.
#include "design/HelpTip.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class HelpTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"qml(
import QtQuick
import QtQuick.Controls
import Vantile.Design
Item {
    width: 400; height: 300
    Button {
        id: menuButton
        objectName: "menuButton"
        x: 20; y: 200; width: 80; height: 40
        text: "Menu"
        onClicked: menu.popup(menuButton, 0, -menu.implicitHeight)
        HelpTip { objectName: "menuHelp"; text: "Audio track" }
    }
    Item {
        objectName: "box"
        x: 150; y: 200; width: 100; height: 40
        Button {
            anchors.fill: parent
            text: "Boxed"
            HelpTip { objectName: "boxedHelp"; text: "Open the box"; delay: 100 }
        }
    }
    Button {
        id: conditional
        objectName: "conditional"
        property bool allowed: false
        x: 280; y: 200; width: 80; height: 40
        HelpTip { objectName: "conditionalHelp"; text: "Point this episode at a file"; when: conditional.allowed }
    }
    Menu { objectName: "menu"; id: menu; MenuItem { text: "One" } MenuItem { text: "Two" } }
    Popup {
        objectName: "volume"
        x: 150; y: 20; width: 120; height: 60
        Button {
            objectName: "mute"
            anchors.fill: parent
            HelpTip { objectName: "muteHelp"; text: "Mute (M)" }
        }
    }
}
)qml",
                          QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Help.qml")));
        page.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(page) << component.errorString().toStdString();
        window.resize(400, 300);
        page->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, empty);
    }
    void TearDown() override { page.reset(); }

    template <class T = QQuickItem> T* part(const char* name) const {
        return page->findChild<T*>(QLatin1String(name));
    }
    QPoint centreOf(const char* name) const {
        const QQuickItem* item = part(name);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    static bool shown(const QQuickItem* help) { return help->property("shown").toBool(); }
    // Waits for the help to come up; false when it does not.
    static bool comesUp(const QQuickItem* help) {
        return QTest::qWaitFor([&] { return shown(help); }, 5000);
    }
    // Gives a help that should stay away the time to come up wrongly (its delay and more).
    static bool staysAway(const QQuickItem* help) {
        QTest::qWait(300);
        return !shown(help);
    }
    // Onto the control from outside it.
    void enter(const char* control) {
        QTest::mouseMove(&window, empty);
        QTest::mouseMove(&window, centreOf(control));
    }
    bool popupOpen(const char* name) const { return part<QObject>(name)->property("opened").toBool(); }
    void closePopup(const char* name) {
        QMetaObject::invokeMethod(part<QObject>(name), "close");
        QObject* popup = part<QObject>(name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 3000));
    }

    const QPoint empty{200, 120};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> page;
};

TEST_F(HelpTipTest, ShowsWhileThePointerRestsOnItsControl) {
    auto* help = part("boxedHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(shown(help));
    enter("box");
    ASSERT_TRUE(comesUp(help));
    QTest::mouseMove(&window, centreOf("box") + QPoint(10, 3));
    EXPECT_TRUE(shown(help)) << "moving on the control keeps it";
    QTest::mouseMove(&window, empty);
    EXPECT_FALSE(shown(help));
    // The site's own condition.
    auto* conditional = part("conditionalHelp");
    enter("conditional");
    EXPECT_TRUE(staysAway(conditional));
    part("conditional")->setProperty("allowed", true);
    EXPECT_TRUE(comesUp(conditional));
}

// A click (here one that opens the control's menu), a key or the wheel puts the help away until
// the pointer leaves the control and comes back; a modifier key alone does not.
TEST_F(HelpTipTest, PressesPutItAwayUntilThePointerComesBack) {
    auto* help = part("menuHelp");
    const struct {
        const char* name;
        std::function<void()> press;
        bool hides;
    } cases[] = {
        {"a click opening the menu",
         [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf("menuButton")); }, true},
        {"a key", [&] { QTest::keyClick(&window, Qt::Key_C); }, true},
        {"the wheel",
         [&] {
             const QPointF at = centreOf("menuButton");
             QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&window, &wheel);
         },
         true},
        {"Shift alone", [&] { QTest::keyClick(&window, Qt::Key_Shift); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enter("menuButton");
        ASSERT_TRUE(comesUp(help));
        c.press();
        if (!c.hides) {
            EXPECT_TRUE(shown(help));
            continue;
        }
        EXPECT_FALSE(shown(help));
        QTest::mouseMove(&window, centreOf("menuButton") + QPoint(4, 2));
        EXPECT_TRUE(staysAway(help)) << "the pointer is still on the control";
        if (popupOpen("menu")) closePopup("menu");
        enter("menuButton");
        EXPECT_TRUE(comesUp(help)) << "the pointer came back";
    }
}

// Its control hidden, disabled or faded out (it or an item it sits in), the help goes; with the
// control back under the resting pointer it returns.
TEST_F(HelpTipTest, GoesWithItsControl) {
    auto* help = part("boxedHelp");
    QQuickItem* box = part("box");
    const struct {
        const char* name;
        std::function<void(bool)> set;
    } cases[] = {
        {"hidden", [&](bool on) { box->setVisible(on); }},
        {"disabled", [&](bool on) { box->setEnabled(on); }},
        {"faded out", [&](bool on) { box->setOpacity(on ? 1 : 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enter("box");
        ASSERT_TRUE(comesUp(help));
        c.set(false);
        EXPECT_FALSE(shown(help));
        c.set(true);
        EXPECT_TRUE(comesUp(help));
    }
}

// A menu or other popup open in the window puts the help away while it is open; a help inside
// the popup is the popup's own.
TEST_F(HelpTipTest, MakesWayForPopups) {
    auto* help = part("boxedHelp");
    enter("box");
    ASSERT_TRUE(comesUp(help));
    QMetaObject::invokeMethod(part<QObject>("menu"), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popupOpen("menu"); }, 3000));
    EXPECT_FALSE(shown(help));
    closePopup("menu");
    EXPECT_TRUE(comesUp(help));

    QMetaObject::invokeMethod(part<QObject>("volume"), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popupOpen("volume"); }, 3000));
    EXPECT_FALSE(shown(help));
    enter("mute");
    EXPECT_TRUE(comesUp(part("muteHelp")));
}

} // namespace
