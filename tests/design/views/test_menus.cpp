/*
 * Opens a themed menu in a real window and compares what it draws with the Theme singleton:
 * colours in both appearances, shortcut texts, symbols, submenu arrows and the room hidden items
 * take, then clicks items to see it close. The menu object is found through the page, but its
 * items are searched from the window's content item, so open() has to come before item() and
 * click(). The theme is shared by the whole process and is put back to light after each test.
 */
#include "TestSupport.h"
#include "design/Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The shared menu drawn in the appearance's colours, with the shortcuts of its actions.
namespace {

class ThemedMenuTest : public ::testing::Test {
protected:
    // The window must be exposed before a test opens the menu, as clicks and transitions need a
    // window that is on screen.
    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import QtQuick.Templates as T
import Vantile.Design
Item {
    width: 600; height: 500
    property int chosen: -1
    ThemedMenu {
        objectName: "menu"
        T.Action { objectName: "quit"; text: "Quit Vantile"; shortcut: "Ctrl+Shift+Q" }
        ThemedMenuItem { objectName: "plain"; text: "Change Match…" }
        ThemedMenuItem { objectName: "off"; text: "No audio tracks"; enabled: false }
        ThemedMenuSeparator { objectName: "divider" }
        ThemedMenuItem { objectName: "hidden"; text: "A label far wider than any other in this menu"; visible: false }
        ThemedMenuItem { objectName: "checked"; text: "Year"; symbol: "checkmark" }
        ThemedMenu { title: "Sort By"; ThemedMenuItem { text: "Title" } }
        Repeater {
            model: 2
            ThemedMenuItem { objectName: "made" + index; text: "Made " + index; onTriggered: chosen = index }
        }
    }
}
)",
                          QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/Menus.qml")));
        page.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(page) << component.errorString().toStdString();
        window.resize(600, 500);
        page->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        menu = page->findChild<QObject*>(QStringLiteral("menu"));
        ASSERT_TRUE(menu);
    }
    // The page goes first, so no menu is left to follow the change of appearance.
    void TearDown() override {
        page.reset();
        Theme::instance()->setDark(false);
    }

    // The wait covers the enter transition; items are looked up and clicked when the menu has
    // settled.
    void open() {
        menu->setProperty("x", 20);
        menu->setProperty("y", 20);
        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000));
    }
    // An item of the open menu (in the window's overlay) by name.
    QQuickItem* item(const QString& name, QQuickItem* from = nullptr) const {
        QList<QQuickItem*> stack{from ? from : window.contentItem()};
        while (!stack.isEmpty()) {
            QQuickItem* next = stack.takeFirst();
            if (next->objectName() == name) return next;
            stack.append(next->childItems());
        }
        return nullptr;
    }
    // The item of the menu made for the action.
    QQuickItem* actionItem() const {
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* made = nullptr;
            // itemAt is called by name because the menu is known here as a plain QObject. If the
            // call fails, made keeps its null and the row is skipped.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, made), Q_ARG(int, i));
            if (made && made->property("text").toString() == "Quit Vantile") return made;
        }
        return nullptr;
    }
    // The item must not be null. An item without a color property gives an invalid colour, which
    // no theme colour equals.
    static QColor colorOf(const QQuickItem* item) { return item->property("color").value<QColor>(); }
    // Aims at the centre of the item, mapped to scene coordinates, which are the window's own.
    void click(QQuickItem* target) {
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint());
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> page;
    QObject* menu = nullptr;
};

TEST_F(ThemedMenuTest, PanelAndItemsTakeTheColoursOfTheAppearance) {
    open();
    // The menu stays open while the appearance changes, so the colours have to follow live. Light
    // comes last and stays in force for the highlight checks below.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance()->setDark(dark);
        Theme* theme = Theme::instance();
        QQuickItem* panel = item(QStringLiteral("menuPanel"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(colorOf(panel), theme->cardColor());
        EXPECT_EQ(colorOf(item(QStringLiteral("menuItemLabel"), item(QStringLiteral("plain")))),
                  theme->inkColor());
        EXPECT_EQ(colorOf(item(QStringLiteral("menuItemLabel"), item(QStringLiteral("off")))),
                  theme->inkSecondaryColor());
        QColor line = colorOf(item(QStringLiteral("divider"))->property("contentItem").value<QQuickItem*>());
        // The alpha is set to 1 so that just red, green and blue are compared; the separator may
        // draw the stroke colour translucent.
        line.setAlphaF(1);
        EXPECT_EQ(line, theme->strokeColor());
    }
    // The current row (under the pointer, or chosen with the arrow keys) is drawn inverted.
    QQuickItem* plain = item(QStringLiteral("plain"));
    // Index 0 is the item made for the action, so 1 is "plain".
    menu->setProperty("currentIndex", 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain->property("highlighted").toBool(); }, 3000));
    EXPECT_EQ(colorOf(item(QStringLiteral("menuItemLabel"), plain)), Theme::instance()->backgroundColor());
    auto* highlight = plain->property("background").value<QQuickItem*>();
    EXPECT_TRUE(highlight->isVisible());
    EXPECT_EQ(colorOf(highlight), Theme::instance()->accentColor());
}

TEST_F(ThemedMenuTest, ItemsShowShortcutsSymbolsAndSubmenusAndHiddenOnesTakeNoRoom) {
    open();
    QQuickItem* quit = actionItem();
    ASSERT_TRUE(quit) << "the action has its item";
    QQuickItem* shortcut = item(QStringLiteral("menuItemShortcut"), quit);
    ASSERT_TRUE(shortcut);
    EXPECT_TRUE(shortcut->isVisible());
    EXPECT_EQ(shortcut->property("text").toString(), "Ctrl+Shift+Q");
    EXPECT_EQ(colorOf(shortcut), Theme::instance()->inkSecondaryColor());
    // On the right, clear of the label.
    QQuickItem* label = item(QStringLiteral("menuItemLabel"), quit);
    // Compares the left edge of the shortcut with the right edge of the label, both in scene
    // coordinates, and asks for more than 20 between them.
    EXPECT_GT(shortcut->mapToScene(QPointF()).x(), label->mapToScene(QPointF(label->width(), 0)).x() + 20);
    // An item without a shortcut still has the shortcut part; it is merely invisible.
    EXPECT_FALSE(item(QStringLiteral("menuItemShortcut"), item(QStringLiteral("plain")))->isVisible());
    EXPECT_EQ(
        item(QStringLiteral("menuItemLabel"), item(QStringLiteral("plain")))->property("text").toString(),
        QString::fromUtf8("Change Match…"));

    EXPECT_TRUE(item(QStringLiteral("menuItemSymbol"), item(QStringLiteral("checked")))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("menuItemSymbol"), item(QStringLiteral("plain")))->isVisible());
    int arrows = 0;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* made = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, made), Q_ARG(int, i));
        // A row may be null or have no arrow part, and both count as no arrow.
        if (QQuickItem* arrow = made ? item(QStringLiteral("menuItemArrow"), made) : nullptr;
            arrow && arrow->isVisible())
            ++arrows;
    }
    EXPECT_EQ(arrows, 1) << "the submenu's item only";

    QQuickItem* hidden = item(QStringLiteral("hidden"));
    // An invisible item would still leave a gap in the list if it kept its height.
    EXPECT_EQ(hidden->height(), 0);
    // The implicit width is the natural width of the text, which the label reports even while
    // hidden. The menu must be narrower than this and still hold the widest visible row.
    const double hiddenLabel = item(QStringLiteral("menuItemLabel"), hidden)->implicitWidth();
    EXPECT_LT(menu->property("width").toDouble(), hiddenLabel) << "as wide as its widest shown item";
    EXPECT_GE(menu->property("width").toDouble(), quit->implicitWidth());
}

TEST_F(ThemedMenuTest, AChoiceClosesTheMenu) {
    // "made1" comes from the Repeater and sets chosen to its index, 1. "plain" has no handler, so
    // chosen is still 1 after the second round.
    for (const char* name : {"made1", "plain"}) {
        SCOPED_TRACE(name);
        open();
        click(item(QString::fromLatin1(name)));
        // The menu has to be gone before the next round, or open() would find it still open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    }
    EXPECT_EQ(page->property("chosen").toInt(), 1);
}

} // namespace
