/*
 * Loads the credits sheet through a Loader on a stage that counts the sheet's close requests and
 * the Returns that reach the window instead. Each test calls show() first, since it sets the stage
 * the others read, then finds items by object name and works them with real mouse and key events.
 * The helpers chain: toggle() finds a licence's disclosure and passes it to click(), which scrolls
 * it into view before pressing. After each input the event loop runs briefly so that bindings and
 * layout settle before anything is checked.
 */
#include "ViewSupport.h"

#include <QQuickItem>

// The credits sheet over a dimmed window that, like the settings window, binds Return itself.
namespace {

class AcknowledgementsViewTest : public ViewTest {
protected:
    // Root of the scene from the latest show(); null before the first call. Tests write its shown
    // flag and read its two counters.
    QQuickItem* stage = nullptr;

    // The sheet's closed signal only raises a counter and does not unload the sheet, so one test
    // can close it several times. The Loader has focus so that keys go to the sheet without a
    // click. The stage's Shortcut would take Return unless the sheet claims the key first.
    QQuickItem* show(QSize size = QSize(1280, 800)) {
        stage = load(R"(
import Vantile.Settings
Rectangle {
    id: stage
    color: Theme.background
    property bool shown: true
    property int closes: 0
    property int windowReturns: 0
    Shortcut { sequences: ["Return", "Enter"]; onActivated: stage.windowReturns++ }
    Rectangle { anchors.fill: parent; color: "black"; opacity: Theme.dark ? 0.45 : 0.25 }
    Loader {
        objectName: "sheetLoader"
        anchors.centerIn: parent
        active: stage.shown
        focus: true
        sourceComponent: AcknowledgementsView { onClosed: stage.closes++ }
    }
}
)",
                     size);
        return sheet();
    }
    QQuickItem* sheet() const { return find(QStringLiteral("acknowledgementsView")); }
    QQuickItem* scroll() const { return find(QStringLiteral("creditsScroll")); }

    QList<QQuickItem*> openTexts() const { return all(QStringLiteral("licenceText")); }

    // Scrolls the item into the middle of the sheet's scroll view (as far as it goes).
    void reveal(QQuickItem* item) {
        QQuickItem* view = scroll();
        auto* content = view->property("contentItem").value<QQuickItem*>();
        // Measured in the content's own coordinates, which scrolling does not change, so the
        // result can serve as a scroll offset wherever the view stands now.
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max(0.0, view->property("contentHeight").toReal() - view->height());
        // Puts the item's top a third of the way down: at y 900 in a view 600 high the offset is
        // 700. Content shorter than the view makes the upper limit 0 rather than negative, which
        // keeps the clamp's bounds in order.
        view->setProperty("contentY", std::clamp(y - view->height() / 3, 0.0, most));
        spinFor(50);
    }
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        reveal(item);
        // Aims at most 60 across and 10 down from the item's corner. An open licence's text can be
        // much taller than the view, and its middle would then lie out of reach of a click.
        const QPointF centre =
            item->mapToScene(QPointF(std::min(item->width() / 2, 60.0), std::min(item->height() / 2, 10.0)));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        spinFor(100);
    }
    void toggle(const QString& file) {
        // The name "disclosure" is not unique to one licence, so the search is limited to the item
        // of the licence asked for.
        click(find(QStringLiteral("disclosure"), find(QStringLiteral("licence.") + file)));
    }
    QStringList texts(const QString& name) const {
        QStringList out;
        for (QQuickItem* item : all(name))
            out.append(item->property("text").toString());
        return out;
    }
};

TEST_F(AcknowledgementsViewTest, TheSheetListsTheCreditsWithEveryLicenceClosed) {
    QQuickItem* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->implicitWidth(), 620);
    EXPECT_EQ(view->implicitHeight(), 620);
    EXPECT_EQ(view->width(), 620);
    EXPECT_EQ(find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("Acknowledgements"));
    EXPECT_EQ(texts(QStringLiteral("componentName")), (QStringList{"mpv", "FFmpeg", "Debian"}));
    EXPECT_EQ(texts(QStringLiteral("componentLicense")),
              (QStringList{"GPL 3.0 or later", "GPL 2.0 or later", "GPL 3.0 or later"}));
    EXPECT_EQ(texts(QStringLiteral("licenceTitle")),
              (QStringList{"GNU Lesser General Public License 2.1", "GNU Lesser General Public License 3.0",
                           "GNU General Public License 3.0"}));
    EXPECT_EQ(texts(QStringLiteral("notice")).size(), 4);
    EXPECT_TRUE(
        find(QStringLiteral("intro"))->property("text").toString().startsWith(QLatin1String("Vantile ")));
    EXPECT_TRUE(openTexts().isEmpty());
    EXPECT_EQ(view->property("expanded").toString(), QString());
}

TEST_F(AcknowledgementsViewTest, LicencesOpenOneAtATime) {
    QQuickItem* view = show();
    ASSERT_NE(view, nullptr);

    toggle(QStringLiteral("LGPL-2.1"));
    ASSERT_EQ(openTexts().size(), 1);
    EXPECT_TRUE(
        openTexts()[0]->property("text").toString().contains(QLatin1String("Version 2.1, February 1999")));
    EXPECT_EQ(view->property("expanded").toString(), QStringLiteral("LGPL-2.1"));

    // Opening another closes the first.
    toggle(QStringLiteral("LGPL-3.0"));
    ASSERT_EQ(openTexts().size(), 1);
    const QString lesser3 = openTexts()[0]->property("text").toString();
    EXPECT_TRUE(lesser3.contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(lesser3.contains(QLatin1String("Version 3, 29 June 2007")));
    EXPECT_EQ(view->property("expanded").toString(), QStringLiteral("LGPL-3.0"));

    toggle(QStringLiteral("GPL-3.0"));
    ASSERT_EQ(openTexts().size(), 1);
    // The search is case-sensitive on purpose: the GPL's closing lines name the Lesser licence in
    // mixed case, so only the capitals of the heading tell the two texts apart.
    EXPECT_FALSE(openTexts()[0]->property("text").toString().contains(QLatin1String("LESSER")));

    // Closing the open one leaves all closed.
    toggle(QStringLiteral("GPL-3.0"));
    EXPECT_TRUE(openTexts().isEmpty());
    EXPECT_EQ(view->property("expanded").toString(), QString());

    // A sheet shown again starts closed and at the top.
    toggle(QStringLiteral("LGPL-2.1"));
    ASSERT_EQ(openTexts().size(), 1);
    // Clearing the flag makes the Loader destroy the sheet and setting it builds a new one. The
    // view pointer is dead from here on, so the sheet is looked up again.
    stage->setProperty("shown", false);
    spinFor(50);
    stage->setProperty("shown", true);
    spinFor(50);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(openTexts().isEmpty());
    EXPECT_EQ(scroll()->property("contentY").toReal(), 0);
}

TEST_F(AcknowledgementsViewTest, DoneAndReturnClose) {
    QQuickItem* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->hasActiveFocus());

    QTest::keyClick(window.get(), Qt::Key_Return);
    spinFor(50);
    EXPECT_EQ(stage->property("closes").toInt(), 1);
    // The window's own Return did not fire beside it.
    EXPECT_EQ(stage->property("windowReturns").toInt(), 0);

    // From inside an open licence's text too.
    toggle(QStringLiteral("LGPL-2.1"));
    ASSERT_EQ(openTexts().size(), 1);
    // Moves the focus from the sheet to the text inside it, so the next key has to close the sheet
    // from a nested item.
    click(openTexts()[0]);
    EXPECT_TRUE(openTexts()[0]->hasActiveFocus());
    // Keypad Enter is a different key from Return in Qt. The stage binds both, so its counter
    // staying at 0 covers both.
    QTest::keyClick(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
    spinFor(50);
    EXPECT_EQ(stage->property("closes").toInt(), 2);
    EXPECT_EQ(stage->property("windowReturns").toInt(), 0);

    scroll()->setProperty("contentY", 0);
    spinFor(50);
    QQuickItem* done = find(QStringLiteral("doneButton"));
    ASSERT_NE(done, nullptr);
    // Presses directly instead of through click(), which would first scroll as if the button were
    // part of the credits.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
    spinFor(50);
    EXPECT_EQ(stage->property("closes").toInt(), 3);
}

TEST_F(AcknowledgementsViewTest, Pictures) {
    for (const bool dark : {true, false}) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            const QString name = QStringLiteral("credits-%1-%2x%3")
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width())
                                     .arg(size.height());
            SCOPED_TRACE(name.toStdString());
            // Set before show() so the scene is built in the chosen colours. Each show() loads a
            // new scene, so each size starts with the licences closed.
            Theme::instance()->setDark(dark);
            ASSERT_NE(show(size), nullptr);
            grab(name + QStringLiteral("-top"));
            toggle(QStringLiteral("LGPL-2.1"));
            // The toggle scrolled to a single disclosure; this brings the start of the licence
            // list into the picture.
            reveal(find(QStringLiteral("licences")));
            grab(name + QStringLiteral("-licence-open"));
        }
    }
}

} // namespace
