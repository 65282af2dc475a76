/*
 * Drives the sheet with key presses and clicks, then reads back QML properties, the stored
 * seenWhatsNewVersion default and the shell's whatsNewDue. One fixture shows the sheet alone on a
 * bare page. The second derives from it and loads the root view, where the sheet opens or stays
 * away according to the state already stored. In both, inline QML handlers count signals in int
 * properties that the tests read afterwards. Defaults, ticket and library are therefore set before
 * the view is opened, except where a test is about a late arrival.
 */
#include "WhatsNewViews.h"

#include <QSignalSpy>

// The beta notes' sheet: its ten rows, their wrapping, "Get started" and the keys that do
// nothing; and, over the main window, the ticket offered once it is dismissed.
namespace {

// Compared as a whole list with the titles on screen, so wording and order both count. The tests
// also pick rows by position, such as rows[4] for the terminal entry, so moving an entry means
// moving those indices too.
const QStringList titles{
    "Your ticket",
    "Report a bug",
    "Works offline",
    "Faster scrolling",
    "vantile, in the terminal",
    "Crop and aspect",
    "CRT mode",
    "Open in Plex, IINA, VLC or any app",
    "Next episode, and captions when you rewind",
    "The sidebar works from a title page",
};

class WhatsNewViewTest : public ShellViewTest {
protected:
    // The sheet open over an empty page.
    QByteArray sheetQml() const {
        // The sheet is visible from the start here, whatever whatsNewDue says. The closings
        // counter sits on the page, which the tests reach as root.
        return "import Vantile.App\n"
               "Rectangle { id: page; color: Theme.background\n"
               "  property int closings: 0\n"
               "  WhatsNewView { objectName: \"sheet\"; visible: true; onClosed: page.closings++ } }";
    }
    QQuickItem* openSheet(QSize size = QSize(1280, 800)) {
        QQuickItem* page = load(sheetQml(), size);
        // The result of the wait is dropped: after five seconds the page is returned even with
        // fewer than ten rows, and the tests that index rows assert the count themselves.
        if (page) spinUntil([&] { return all(QStringLiteral("whatsNewRow")).size() == 10; }, 5000);
        return page;
    }
    QObject* sheet() const { return root->findChild<QObject*>(QStringLiteral("sheet")); }
    // False for a missing sheet as well as a hidden one, so a test that waits for closing should
    // first know that the sheet was open.
    bool sheetOpen() const { return sheet() && sheet()->property("visible").toBool(); }

    // Qt gives types defined in QML a generated class name with a suffix after the type's own, so
    // only the prefix is matched. Direct children alone are searched, and the result is null if
    // none fits.
    static QQuickItem* entranceOf(QQuickItem* row) {
        for (QQuickItem* child : row->childItems())
            if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("Entrance")))
                return child;
        return nullptr;
    }
    // All the rows use the same object names, so the row is passed to confine the search to it.
    QQuickItem* detailOf(QQuickItem* row) const { return find(QStringLiteral("whatsNewItemDetail"), row); }
};

TEST_F(WhatsNewViewTest, TheTenRowsShowInTheirOrderEachEnteringAtItsIndex) {
    ASSERT_TRUE(openSheet());
    auto* dialog = qobject_cast<QQuickItem*>(sheet()->property("contentItem").value<QObject*>());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(sheet()->property("width").toDouble(), 520);
    EXPECT_EQ(sheet()->property("height").toDouble(), 620);
    EXPECT_EQ(text(find(QStringLiteral("whatsNewTitle"))), "Welcome to the Vantile beta");
    EXPECT_EQ(text(find(QStringLiteral("whatsNewSubtitle"))),
              "Your ticket, a report button and what else is new in this beta.");

    // The rows must come in display order, because the position i is checked against each
    // entrance's index and the titles are gathered in the same pass.
    const QList<QQuickItem*> rows = ordered(QStringLiteral("whatsNewRow"));
    ASSERT_EQ(rows.size(), 10);
    QStringList shownTitles;
    for (int i = 0; i < rows.size(); ++i) {
        shownTitles.append(text(find(QStringLiteral("whatsNewItemTitle"), rows[i])));
        QQuickItem* entrance = entranceOf(rows[i]);
        ASSERT_TRUE(entrance) << i;
        EXPECT_EQ(entrance->property("index").toInt(), i);
    }
    EXPECT_EQ(shownTitles, titles);

    // Plain text, as given: the back quotes and inner quotes are part of it.
    QQuickItem* terminal = detailOf(rows[4]);
    EXPECT_EQ(terminal->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text(terminal),
              "Install it from Settings ▸ Command line: `vantile ls`, `vantile play \"Title\" "
              "S02E04`, `vantile resume`. Playback opens here, so your place stays shared.");
    EXPECT_EQ(
        text(detailOf(rows[1])),
        "Help ▸ Report a Bug opens a short form on the website with your version and computer filled in, "
        "and you can stay anonymous. The beta runs until 24 November 2026.");
    EXPECT_TRUE(text(detailOf(rows[7])).contains(QStringLiteral("\"Open in…\" item")));
    EXPECT_TRUE(text(detailOf(rows[8]))
                    .startsWith(QStringLiteral("Episodes roll straight into the next one here "
                                               "and on Apple TV.")));
}

TEST_F(WhatsNewViewTest, ALongDetailWrapsWholeAndPushesTheRowsBelowDown) {
    ASSERT_TRUE(openSheet());
    spinFor(1500); // the entrances at rest
    const QList<QQuickItem*> rows = ordered(QStringLiteral("whatsNewRow"));
    ASSERT_EQ(rows.size(), 10);
    QQuickItem* first = detailOf(rows[0]);
    QQuickItem* fourth = detailOf(rows[3]);
    ASSERT_TRUE(first && fourth);
    // The ticket's paragraph takes several lines, none cut; a short one takes fewer.
    EXPECT_GE(first->property("lineCount").toInt(), 4);
    // A line count alone would not reveal text cut off at the end, so truncation and eliding are
    // checked as well.
    EXPECT_FALSE(first->property("truncated").toBool());
    EXPECT_EQ(first->property("elide").toInt(), int(Qt::ElideNone));
    EXPECT_LT(fourth->property("lineCount").toInt(), first->property("lineCount").toInt());
    // The item must be as tall as its laid-out text, give or take half a point of rounding, or the
    // text would spill over the row below.
    EXPECT_GE(first->height(), first->property("contentHeight").toDouble() - 0.5);
    // Each row starts 20 points under the one above, however tall that one is.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i]->y(), rows[i - 1]->y() + rows[i - 1]->height(), 20.5) << i;
    EXPECT_GT(rows[0]->height(), rows[3]->height());

    // Taller than the room it has: the list scrolls to its last row.
    QQuickItem* scroll = find(QStringLiteral("whatsNewScroll"));
    ASSERT_TRUE(scroll);
    // This is the largest contentY that still shows content: 900 points of content in a 500 point
    // view would give 400. Without a positive value the scrolling checks below would prove
    // nothing.
    const double overflow = scroll->property("contentHeight").toDouble() - scroll->height();
    ASSERT_GT(overflow, 0);
    scroll->setProperty("contentY", overflow);
    spinFor(50);
    // Mapping into the scroll view takes the scrolled distance into account. With the 900 and 500
    // above, a row ending at 880 in the content lands at 480, inside the view.
    const QPointF lastBottom = rows[9]->mapToItem(scroll, QPointF(0, rows[9]->height()));
    EXPECT_LE(lastBottom.y(), scroll->height());
    EXPECT_GE(lastBottom.y(), 0);
}

TEST_F(WhatsNewViewTest, ReturnRecordsTheRunningVersionAndCloses) {
    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(sheetOpen());
    key(Qt::Key_Return);
    // Read straight after the key press, with no wait: the version has to be recorded at once,
    // while the sheet may take up to three seconds to disappear.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("seenWhatsNewVersion")), "3.1");
    EXPECT_TRUE(spinUntil([&] { return !sheetOpen(); }, 3000));
    EXPECT_EQ(root->property("closings").toInt(), 1);
    EXPECT_FALSE(shell->whatsNewDue());
}

TEST_F(WhatsNewViewTest, GetStartedDoesTheSameWithTheBundleWithoutAVersion) {
    // With the application version cleared, "0" is the value expected in the defaults, and it must
    // be enough to stop the sheet being due.
    QCoreApplication::setApplicationVersion(QString());
    ASSERT_TRUE(openSheet());
    spinFor(600);
    click(find(QStringLiteral("getStartedButton")));
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("seenWhatsNewVersion")), "0");
    EXPECT_TRUE(spinUntil([&] { return !sheetOpen(); }, 3000));
    EXPECT_FALSE(shell->whatsNewDue());
}

TEST_F(WhatsNewViewTest, EscapeAndAPressOutsideLeaveItOpenAndRecordNothing) {
    ASSERT_TRUE(openSheet());
    spinFor(600);
    key(Qt::Key_Escape);
    // Both points lie ten pixels in from opposite corners of the 1280 by 800 window. A 520 by 620
    // sheet centred there covers x 380 to 900 and y 90 to 710, so both miss it.
    clickAt(QPoint(10, 10));
    clickAt(QPoint(1270, 790));
    // Closing is not immediate, so time has to pass before an open sheet means that the presses
    // were ignored.
    spinFor(300);
    EXPECT_TRUE(sheetOpen());
    EXPECT_EQ(root->property("closings").toInt(), 0);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("seenWhatsNewVersion")));
    EXPECT_TRUE(shell->whatsNewDue());
}

// ---- over the main window

class RootWhatsNewTest : public WhatsNewViewTest {
protected:
    // Set anew by each openRoot call. Until then the helpers below answer -1, null or false, and
    // -1 keeps a missing view apart from a count of zero.
    QQuickItem* rootView = nullptr;

    // The root view made inside the window, as the main window makes it, over a configured
    // library (or none).
    QQuickItem* openRoot(QSize size = QSize(1280, 800), bool configured = true) {
        if (configured) {
            store->setEntries(library(6));
            store->setFolders({QUrl::fromLocalFile(posters.path())});
        }
        QQuickItem* page =
            load("import Vantile.App\n"
                 "Item { Loader { objectName: \"rootLoader\"; anchors.fill: parent; active: false\n"
                 "  sourceComponent: RootView { property int ticketWindows: 0;"
                 "    onOpenTicketWindow: ticketWindows++ } } }",
                 size);
        if (!page) return nullptr;
        // The Loader starts inactive so that the page is in place first. Activating it builds the
        // root view synchronously, which is why the next line can already look it up.
        find(QStringLiteral("rootLoader"))->setProperty("active", true);
        rootView = find(QStringLiteral("rootView"));
        spinFor(50);
        return rootView;
    }
    int ticketWindows() const { return rootView ? rootView->property("ticketWindows").toInt() : -1; }
    QObject* rootSheet() const {
        // The sheet has a different object name here than in the base fixture, so sheetOpen()
        // would not find it; use rootSheetOpen() over the root view.
        return rootView ? rootView->findChild<QObject*>(QStringLiteral("sheet.whatsNew")) : nullptr;
    }
    bool rootSheetOpen() const { return rootSheet() && rootSheet()->property("visible").toBool(); }
};

TEST_F(RootWhatsNewTest, TheSheetComesFirstAndTheTicketIsOfferedOnceItIsDismissed) {
    ticket->store(record(42)); // claimed, never welcomed
    ASSERT_TRUE(openRoot());
    ASSERT_TRUE(spinUntil([&] { return rootSheetOpen(); }, 3000));
    EXPECT_TRUE(rootView->property("showingWhatsNew").toBool());
    EXPECT_EQ(ticketWindows(), 0);
    // A record arriving while the sheet is up waits for it.
    ticket->store(record(43));
    EXPECT_EQ(ticketWindows(), 0);

    spinFor(600);
    key(Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !rootSheetOpen(); }, 3000));
    EXPECT_FALSE(rootView->property("showingWhatsNew").toBool());
    // Two records were stored, 42 before opening and 43 during, yet dismissal must lead to one
    // ticket window, not two.
    EXPECT_EQ(ticketWindows(), 1);
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("ticketWelcomed")));
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("seenWhatsNewVersion")), "3.1");
}

TEST_F(RootWhatsNewTest, SeenForThisVersionTheTicketIsOfferedAtOnce) {
    // Equal to the running version, so the sheet is not due. It has to be stored before the root
    // view is made.
    UserDefaults::standard().set(QStringLiteral("seenWhatsNewVersion"), QStringLiteral("3.1"));
    ticket->store(record(42));
    ASSERT_TRUE(openRoot());
    // There is no event to wait for when a sheet should not appear, so a fixed time passes before
    // its absence is checked.
    spinFor(300);
    EXPECT_FALSE(rootSheetOpen());
    EXPECT_EQ(ticketWindows(), 1);
}

TEST_F(RootWhatsNewTest, AnUnconfiguredLibraryIsNotAskedAndRecordsNothing) {
    ticket->store(record(42));
    ASSERT_TRUE(openRoot(QSize(1280, 800), false));
    spinFor(300);
    EXPECT_FALSE(rootSheetOpen());
    EXPECT_EQ(ticketWindows(), 0);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("seenWhatsNewVersion")));
}

// ---- pictures

TEST_F(RootWhatsNewTest, Pictures) {
    // Two sizes in two themes give four fresh root views and eight pictures. Nothing in the loop
    // dismisses the sheet, so no version is recorded and it is due again on each pass.
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            ASSERT_TRUE(openRoot(size));
            ASSERT_TRUE(spinUntil([&] { return rootSheetOpen(); }, 3000));
            // Gives names such as whatsnew-top-dark and whatsnew-scrolled-light-1920x1080; the
            // smaller size adds nothing to the name.
            const QString suffix = QStringLiteral("%1%2").arg(dark ? "dark" : "light",
                                                              size == QSize(1280, 800) ? "" : "-1920x1080");
            grab(QStringLiteral("whatsnew-top-") + suffix);
            QQuickItem* scroll = find(QStringLiteral("whatsNewScroll"));
            ASSERT_TRUE(scroll);
            // Scrolls to the end, with zero as the floor so that content shorter than the view
            // does not yield a negative position.
            scroll->setProperty(
                "contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
            grab(QStringLiteral("whatsnew-scrolled-") + suffix);
        }
    }
}

} // namespace
