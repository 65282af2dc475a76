/*
 * Drives the real main window through its store, keyboard and mouse, and checks what the window
 * then shows. A test first writes a library to the scratch home if it needs one, then opens the
 * application, changes the store or sends input, lets the event loop run and reads properties back
 * from the QML objects by object name. Some tests also save screenshots for a person to look at.
 * The choosers and the hand-off to other players run against a scratch user folder and fake
 * programs on PATH, and those environment variables are put back afterwards.
 */
#include "MainWindowFixture.h"

#include "QmlImports.h"
#include "app/Navigation.h"
#include "app/Shell.h"
#include "app/VantilePlexApp.h"
#include "browse/LibraryViews.h"
#include "design/Theme.h"
#include "metadata/Catalogues.h"
#include "platform/core/FileWriter.h"
#include "updates/Ticket.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

namespace {

// Adds library setup, page lookup and screenshots to the fixture. What a test writes to disk has
// to be there before open(), because the store loads while the application starts. A test that
// opens twice resets app first: open() assigns a new application to the unique_ptr, which would
// otherwise destroy the old one only after the new one was built.
class MainWindowTest : public MainWindowFixture {
protected:
    // Goes through app, so it is valid only between open() and app.reset().
    LibraryStore& store() { return *app->store(); }

    // The page slot that shows now.
    std::string shownPage() {
        // The names are joined so that two slots showing at once fail the comparison:
        // "page.home,page.browse" equals neither name. The slot's own property is read, not what
        // is drawn, so callers can check right after a store change while the old page is still
        // fading.
        QStringList shown;
        for (QObject* slot : window->findChildren<QObject*>()) {
            if (!slot->objectName().startsWith(QStringLiteral("page."))) continue;
            if (slot->property("shown").toBool()) shown.append(slot->objectName());
        }
        return shown.join(QLatin1Char(',')).toStdString();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, Qt::Key(key), modifiers);
        // Lets the bindings and handlers that the key set off run before the caller looks at the
        // result.
        spinFor(30);
    }

    // The menu bar's title of a menu.
    QQuickItem* menuBarItem(const QString& title) const {
        // Goes through the visual tree breadth first, taking items from the front of the list and
        // adding their children at the back. The type is compared by class name because Qt keeps
        // that class private. The result is null when no menu has the title, so callers assert it.
        QList<QQuickItem*> items{window->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title)
                return item;
            items.append(item->childItems());
        }
        return nullptr;
    }

    // Pictures to look at: the window at 1280x800 and 1920x1080, dark and light, each after
    // `arrange`, saved as <name>-dark.png, <name>-light-1920x1080.png and so on.
    void shoot(const QString& name, const std::function<void()>& arrange, int settleMs = 1500) {
        QDir().mkpath(QStringLiteral(VANTILE_VIEWS_OUT));
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            // A new application for each size, since the size is given to the window before it is
            // shown. `arrange` runs once per size, so the dark and the light picture show the same
            // state and differ in theme alone.
            open({}, size);
            arrange();
            for (const bool dark : {true, false}) {
                Theme::instance()->setDark(dark);
                // Transitions, popups and images need time to settle before the window is grabbed.
                spinFor(settleMs);
                const QImage shot = window->grabWindow();
                // A failed ASSERT leaves shoot() only; the calling test records the failure and
                // goes on to its next picture.
                ASSERT_EQ(shot.size(), size);
                const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
                ASSERT_TRUE(shot.save(
                    QStringLiteral(VANTILE_VIEWS_OUT "/%1-%2%3.png")
                        .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"), suffix)));
            }
            // The window goes with its application, so `window` must not be used again before the
            // next open().
            app.reset();
        }
    }

    void configure() {
        // Two films and a saved folder are what makes the store count as configured, and so show
        // Home instead of the welcome page. Call this before open(). Tests rely on these ids and
        // titles: a search for "brass" finds movie:b alone.
        putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast")),
                    titled(QStringLiteral("movie:b"), QStringLiteral("Brass Meridian"))});
        const QString films = home.path() + QStringLiteral("/Films");
        QDir().mkpath(films);
        Persistence::saveBookmark(QUrl::fromLocalFile(films));
    }
};

// The first item of the window's tree (popups included) that `wanted` takes.
QQuickItem* findItem(QQuickWindow* window, const std::function<bool(QQuickItem*)>& wanted) {
    // Depth first, with an item tested before its children, so the outermost match wins. It is a
    // std::function because a lambda held in `auto` could not name itself to recurse.
    std::function<QQuickItem*(QQuickItem*)> look = [&](QQuickItem* item) -> QQuickItem* {
        if (wanted(item)) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = look(child)) return found;
        return nullptr;
    };
    return look(window->contentItem());
}

QQuickItem* namedItem(QQuickWindow* window, const QString& name) {
    // Follows visual parents, where findChild() follows QObject ownership, so it also reaches the
    // contents of an open popup, which sit in the window's overlay. Hidden items match too; a
    // caller that cares checks isVisible() itself.
    return findItem(window, [&](QQuickItem* item) { return item->objectName() == name; });
}

void clickItem(QQuickWindow* window, QQuickItem* item, bool twice = false) {
    // The centre is mapped to window coordinates: a 200x40 item at (100, 300) is clicked at (200,
    // 320). The event goes to whatever lies at that point, so an item that is still moving or
    // covered would miss it; hence the waits before many of the calls. The item must not be null.
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    else
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

TEST_F(MainWindowTest, TheWindowCannotBeMadeSmallerThanItsMinimum) {
    open();
    EXPECT_EQ(window->minimumSize(), QSize(1120, 720));
    auto* root = window->findChild<QQuickItem*>(QStringLiteral("rootView"));
    ASSERT_TRUE(root);
    // The root view's implicit size has to agree with the window's minimum, or the content would
    // be laid out for a size that the window does not guarantee.
    EXPECT_EQ(QSizeF(root->implicitWidth(), root->implicitHeight()), QSizeF(1120, 720));
}

// The CRT layout is chosen once per process: ctest runs each test in a process of its own.
TEST_F(MainWindowTest, TheCrtLayoutAllowsASmallerWindow) {
    // Has to come before open(), as the window takes its minimum size from the layout chosen by
    // then.
    Theme::setCrtLayout(true);
    if (!Theme::crtLayout()) GTEST_SKIP() << "the ordinary layout was chosen in this process";
    open();
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
}

TEST_F(MainWindowTest, AnUnconfiguredLibraryShowsTheWelcomePageUnderTheHeader) {
    open();
    // No configure() here: without a saved folder the store is not configured.
    EXPECT_FALSE(store().isConfigured());
    EXPECT_EQ(shownPage(), "page.welcome");
    // Navigation goes on underneath without showing.
    store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies));
    EXPECT_EQ(shownPage(), "page.welcome");
    ASSERT_TRUE(window->findChild<QQuickItem*>(QStringLiteral("headerBar")));
}

TEST_F(MainWindowTest, PagesFollowTheStoreAndEscapeStepsBack) {
    configure();
    open();
    ASSERT_TRUE(store().isConfigured());
    // The states below are set one on top of another and none is cleared, so each check shows
    // which page wins: detail over search, search over wishlist, wishlist over browse, browse over
    // home. Escape then takes off one state at a time in the reverse order, which works only if
    // each press clears the topmost one and leaves the rest alone.
    EXPECT_EQ(shownPage(), "page.home");
    store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies));
    EXPECT_EQ(shownPage(), "page.browse");
    store().setShowingWishlist(true);
    EXPECT_EQ(shownPage(), "page.wishlist");
    store().setSearchText(QStringLiteral("brass"));
    EXPECT_EQ(shownPage(), "page.search");
    store().setSelectedEntryID(QStringLiteral("movie:b"));
    EXPECT_EQ(shownPage(), "page.detail");

    key(Qt::Key_Escape);
    EXPECT_EQ(shownPage(), "page.search");
    key(Qt::Key_Escape);
    EXPECT_EQ(shownPage(), "page.wishlist");
    key(Qt::Key_Escape);
    EXPECT_EQ(shownPage(), "page.browse");
    key(Qt::Key_Escape);
    EXPECT_EQ(shownPage(), "page.home");
}

TEST_F(MainWindowTest, TheSearchPageShowsTheSearchTextAndKeepsItWhileItFades) {
    configure();
    open();
    store().setSearchText(QStringLiteral("brass"));
    ASSERT_TRUE(
        spinUntil([&] { return window->findChild<QQuickItem*>(QStringLiteral("searchResultsView")); }));
    QQuickItem* page = window->findChild<QQuickItem*>(QStringLiteral("searchResultsView"));
    // The title "Brass Meridian" matches and "Amber Coast" does not, hence one result.
    EXPECT_EQ(page->property("term").toString(), "brass");
    EXPECT_EQ(page->property("results").value<QObject*>()->property("count").toInt(), 1);
    // The trailing blank shows that the page is handed the text as typed, not trimmed.
    store().setSearchText(QStringLiteral("brass "));
    EXPECT_EQ(page->property("term").toString(), "brass ");
    // Cleared, the page goes with the term it had.
    store().setSearchText(QString());
    // Read at once, without running the event loop, so the fading page is still there to be asked.
    // If its term followed the store, the page would turn to an empty search while still in view.
    EXPECT_EQ(page->property("term").toString(), "brass ");
    store().setShowingWishlist(true);
    EXPECT_TRUE(spinUntil([&] { return window->findChild<QQuickItem*>(QStringLiteral("wishlistView")); }));
}

// The program's own order: the library files are read and the views compiled before the app
// object loads the store; the window still opens on what the store loaded, and follows it.
TEST_F(MainWindowTest, AWindowCompiledBeforeTheStoreOpensOnWhatTheStoreLoaded) {
    // The files have to be on disk before startReadingFiles(), or the early read would find no
    // library.
    configure();
    LibraryStore::startReadingFiles();
    VantilePlexApp::compileMainWindowAhead();
    open();
    ASSERT_TRUE(store().isConfigured());
    // Both films from configure(), so the early read gave the store its real content.
    EXPECT_EQ(store().entries().size(), 2);
    EXPECT_EQ(shownPage(), "page.home");
    store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies));
    EXPECT_EQ(shownPage(), "page.browse");
    ASSERT_TRUE(window->findChild<QQuickItem*>(QStringLiteral("headerBar")));
}

TEST_F(MainWindowTest, TheBrowsePageStaysInPlaceFromOneFilterToTheNext) {
    configure();
    open();
    store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies));
    spinFor(50);
    auto* slot = window->findChild<QObject*>(QStringLiteral("page.browse"));
    ASSERT_TRUE(slot);
    // The page object is remembered and its pointer compared after the next filter. Being the same
    // object shows that the slot handed its page a new filter instead of building another page.
    QObject* page = slot->property("item").value<QObject*>();
    ASSERT_TRUE(page);
    store().setBrowseFilter(LibraryFilter::genre(QStringLiteral("Noir")));
    spinFor(50);
    EXPECT_EQ(slot->property("item").value<QObject*>(), page);
    EXPECT_EQ(page->property("filter").value<LibraryFilter>(), LibraryFilter::genre(QStringLiteral("Noir")));
}

// A menu's actions, with those of its submenus.
void collectMenu(QObject* menu, QList<QObject*>& into) {
    // Menus already seen end the recursion, as does the null that an item without a submenu gives.
    // An action that was found before is not added again, so an action met both here and among the
    // window's children counts once; the test for double bindings depends on that.
    if (!menu || into.contains(menu)) return;
    into.append(menu);
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // Called by name through the meta-object because the menu's C++ class is private to Qt.
        // `item` stays null if the call fails, and that row is passed over.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (!item) continue;
        if (auto* action = item->property("action").value<QObject*>(); action && !into.contains(action))
            into.append(action);
        collectMenu(item->property("subMenu").value<QObject*>(), into);
    }
}

// Every object of the window, with the menus' actions, which are no QObject children of it.
void collect(QQuickWindow* window, QList<QObject*>& into) {
    into.append(window);
    for (QObject* object : window->findChildren<QObject*>()) {
        if (!into.contains(object)) into.append(object);
        if (!object->inherits("QQuickMenuBar")) continue;
        // `menus` is a QML list property, so it is read through a list reference. For an object
        // without such a list the count is 0 and the loop does not run.
        const QQmlListReference menus(object, "menus");
        for (qsizetype i = 0; i < menus.count(); ++i)
            collectMenu(menus.at(i), into);
    }
}

// Every shortcut in the window, by key sequence: the menu's actions and the window's own.
QMultiHash<QString, QString> shortcuts(QQuickWindow* window) {
    // A multi-hash, so that two objects bound to the same keys both stay in it and can be counted.
    QMultiHash<QString, QString> bound;
    QList<QObject*> objects;
    collect(window, objects);
    for (QObject* object : std::as_const(objects)) {
        const QString type = QString::fromLatin1(object->metaObject()->className());
        QVariant sequence;
        if (object->inherits("QQuickAction"))
            sequence = object->property("shortcut");
        else if (object->inherits("QQuickShortcut"))
            sequence = object->property("sequence");
        else
            continue;
        if (!sequence.isValid()) continue;
        // QML lets a sequence be given as a key sequence, as the number of a standard key or as
        // text. All three become a QKeySequence and then portable text, so that the same keys
        // compare equal however they were written.
        QKeySequence keys = sequence.typeId() == QMetaType::QKeySequence ? sequence.value<QKeySequence>()
                            : sequence.typeId() == QMetaType::Int
                                ? QKeySequence(QKeySequence::StandardKey(sequence.toInt()))
                                : QKeySequence(sequence.toString());
        // A standard key that has no binding on this platform, or an empty string, gives no keys
        // and is left out.
        if (keys.isEmpty()) continue;
        // Without an object name the class name stands in, so a clash can still be traced in the
        // failure message.
        const QString name = object->objectName().isEmpty() ? type : object->objectName();
        bound.insert(keys.toString(QKeySequence::PortableText), name);
    }
    return bound;
}

TEST_F(MainWindowTest, EachShortcutIsBoundOnceToItsCommand) {
    open();
    const QMultiHash<QString, QString> bound = shortcuts(window);
    // Goes over everything found, so a shortcut missing from the table below must still be unique.
    // The table then checks the owner: value() gives an empty string for keys that are not bound,
    // which matches no name.
    for (const QString& keys : bound.uniqueKeys())
        EXPECT_EQ(bound.count(keys), 1)
            << keys.toStdString() << " is bound to " << bound.values(keys).join(", ").toStdString();
    const std::pair<const char*, const char*> expected[] = {
        {"Ctrl+Shift+L", "command.browseAndSort"},
        {"Ctrl+0", "command.home"},
        {"Ctrl+1", "command.allMovies"},
        {"Ctrl+2", "command.allShows"},
        {"Ctrl+3", "command.continueWatching"},
        {"Ctrl+4", "command.watchLater"},
        {"Ctrl+R", "command.reloadLibrary"},
        {"Ctrl+O", "command.addFolder"},
        {"Ctrl+,", "command.plexSettings"},
        {"Ctrl+Shift+M", "command.miniPlayer"},
        {"Ctrl+Q", "command.quit"},
        {"Ctrl+[", "shortcut.back"},
        {"Ctrl+Shift+R", "shortcut.rescan"},
        {"Esc", "shortcut.escape"},
    };
    for (const auto& [keys, name] : expected)
        EXPECT_EQ(bound.value(QString::fromLatin1(keys)).toStdString(), name) << keys;
}

TEST_F(MainWindowTest, TheMenuShortcutsActOnTheStore) {
    configure();
    open();
    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(store().browseFilter(), LibraryFilter(LibraryFilter::Kind::Movies));
    key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(store().browseFilter(), LibraryFilter(LibraryFilter::Kind::InProgress));
    // Gives Ctrl+0 two things to undo, the InProgress filter from Ctrl+3 and this text; Home has
    // to clear both.
    store().setSearchText(QStringLiteral("amber"));
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(store().browseFilter(), std::nullopt);
    EXPECT_EQ(store().searchText(), QString());
    // Pressed twice, as a shortcut handled by two objects would toggle the sidebar twice per press
    // and leave it closed after the first.
    key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(store().showingSidebar());
    key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(store().showingSidebar()) << "one press, one toggle";
    store().setSelectedEntryID(QStringLiteral("movie:a"));
    key(Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(store().selectedEntryID(), std::nullopt);
    key(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(store().showingSettings());
}

TEST_F(MainWindowTest, TheSidebarClosesOnATapOutsideIt) {
    configure();
    open();
    store().setShowingSidebar(true);
    // The sidebar has to finish sliding in first, so that the click lands outside it and not on
    // something in motion.
    spinFor(600);
    // Over the header bar, right of the sidebar.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 60));
    spinFor(50);
    EXPECT_FALSE(store().showingSidebar());
}

QWindow* ticketWindow(VantilePlexApp& app) {
    // The ticket window is a child of a QML root object and exists while hidden, so it is found
    // before it was ever shown. Null when the engine has no such window.
    for (QObject* root : app.engine()->rootObjects())
        for (auto* window : root->findChildren<QWindow*>())
            if (window->objectName() == QStringLiteral("ticket")) return window;
    return nullptr;
}

TEST_F(MainWindowTest, TheTicketMenuItemOpensOneTicketWindow) {
    open();
    QWindow* ticket = ticketWindow(*app);
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(ticket->isVisible()) << "not opened at launch";
    EXPECT_EQ(ticket->title(), QStringLiteral("Your Ticket"));
    Shell::instance()->showTicketWindow();
    spinFor(50);
    EXPECT_TRUE(ticket->isVisible());
    Shell::instance()->showTicketWindow();
    spinFor(50);
    EXPECT_EQ(ticketWindow(*app), ticket) << "the open window comes forward; there is no second one";
    EXPECT_TRUE(ticket->isVisible());
    int ticketWindows = 0;
    // ticketWindow() stops at its first match and would not notice a second window, so the
    // application's top-level windows are counted by title as well.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        ticketWindows += w->title() == QLatin1String("Your Ticket") ? 1 : 0;
    EXPECT_EQ(ticketWindows, 1);
    // 580 wide, as high as its content; showing it welcomed the ticket.
    EXPECT_EQ(ticket->width(), 580);
    EXPECT_GT(ticket->height(), 500);
    // The mark is stored in the defaults, which outlive the application object; a later start
    // reads it and makes no offer of its own.
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("ticketWelcomed")));
    // Done closes it.
    auto* done = ticket->findChild<QQuickItem*>(QStringLiteral("doneButton"));
    ASSERT_TRUE(done);
    // Emits the button's signal directly, so the test does not depend on which window has the
    // focus or where the button lies.
    QMetaObject::invokeMethod(done, "clicked");
    spinFor(50);
    EXPECT_FALSE(ticket->isVisible());
    Shell::instance()->showTicketWindow();
    spinFor(50);
    EXPECT_TRUE(ticket->isVisible()) << "the same window again";
    EXPECT_EQ(ticketWindow(*app), ticket);
}

TEST_F(MainWindowTest, AClaimedTicketIsOfferedOnceWhenTheLibraryIsConfigured) {
    Ticket::Record record;
    record.no = 7;
    record.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    record.code = QStringLiteral("CD34");
    // Stored before open(), so that the application starts with a ticket it already holds.
    defaults().set(QStringLiteral("ticketRecord"), record.toJson());
    configure();
    open();
    QWindow* ticket = ticketWindow(*app);
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(spinUntil([&] { return ticket->isVisible(); }, 5000))
        << "the stored ticket arrives with the start-up";
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("ticketWelcomed")));
    ticket->hide();
    // `ticket` dies with the application, so it is looked up again after the second open(). The
    // defaults stay on disk, which is what the second half tests.
    app.reset();

    open();
    spinFor(50);
    EXPECT_FALSE(ticketWindow(*app)->isVisible()) << "welcomed once";
}

TEST_F(MainWindowTest, NoTicketOfferWhileTheLibraryIsNotConfiguredOrSettingsAreUp) {
    Ticket::Record record;
    record.no = 7;
    record.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    record.code = QStringLiteral("CD34");
    defaults().set(QStringLiteral("ticketRecord"), record.toJson());
    // Both reasons to hold the offer back apply at first: no library is configured, and this
    // argument brings up the settings. The steps below remove the first reason only, which shows
    // that the settings alone are enough to hold it.
    open({QStringLiteral("-settings")});
    spinFor(50);
    EXPECT_FALSE(ticketWindow(*app)->isVisible());
    EXPECT_FALSE(defaults().contains(QStringLiteral("ticketWelcomed")));
    // Configured while the settings sheet is up: the offer still waits.
    ASSERT_TRUE(spinUntil([&] { return store().showingSettings(); }, 5000));
    store().addFolderForTesting(QUrl::fromLocalFile(home.path()));
    // The folder is what counts here; the scan is stopped so that it does not run on through the
    // checks.
    store().cancelScan();
    spinFor(50);
    EXPECT_FALSE(ticketWindow(*app)->isVisible());
}

TEST_F(MainWindowTest, TheOfflineAlertClosesIntoTheSettings) {
    configure();
    open();
    auto* alert = window->findChild<QObject*>(QStringLiteral("alert.offline"));
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->property("visible").toBool());
    store().setOfflineNotice(QStringLiteral("You're offline."));
    spinFor(50);
    EXPECT_TRUE(alert->property("visible").toBool());
    EXPECT_EQ(alert->property("message").toString(), QStringLiteral("You're offline."));
    // Popups draw in the window's overlay: look through the item tree.
    QQuickItem* settings = nullptr;
    // Visits the whole tree and keeps the last match. The button's object name contains its label,
    // so finding it also checks the wording.
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("alertButton:Offline Settings…")) settings = item;
        for (QQuickItem* child : item->childItems())
            look(child);
    };
    look(window->contentItem());
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(settings, "clicked");
    spinFor(300);
    // The button does two things: it clears the notice, which closes the alert, and it opens the
    // settings.
    EXPECT_EQ(store().offlineNotice(), std::nullopt);
    EXPECT_TRUE(store().showingSettings());

    // The settings sheet is closed first, so that the Escape below is meant for the alert alone.
    store().setShowingSettings(false);
    store().setOfflineNotice(QStringLiteral("Again."));
    spinFor(300);
    key(Qt::Key_Escape);
    spinFor(300);
    EXPECT_EQ(store().offlineNotice(), std::nullopt) << "dismissed by Escape, the notice goes";
}

// A folder menu's "New Folder…" brings the sheet for its title; closing it either way clears
// the request, so the next one opens it again.
TEST_F(MainWindowTest, TheNewFolderSheetShowsWhileARequestIsSet) {
    configure();
    open();
    auto* sheet = window->findChild<QObject*>(QStringLiteral("sheet.newFolder"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->property("visible").toBool());
    store().requestNewFolder(QStringLiteral("movie:b"));
    spinFor(300);
    EXPECT_TRUE(sheet->property("visible").toBool());
    QQuickItem* explanation = namedItem(window, QStringLiteral("explanation"));
    ASSERT_TRUE(explanation);
    // The request carries an id, movie:b; the sheet must turn it into the title that a person
    // knows.
    EXPECT_TRUE(
        explanation->property("text").toString().startsWith(QStringLiteral("\u201CBrass Meridian\u201D")));
    key(Qt::Key_Escape);
    spinFor(300);
    EXPECT_FALSE(store().newFolderRequest());
    // Escape only drops the request: no folder may have been made on the way.
    EXPECT_TRUE(store().tagStore().tags.isEmpty());

    store().requestNewFolder(QStringLiteral("movie:b"));
    spinFor(300);
    ASSERT_TRUE(sheet->property("visible").toBool());
    // Typed without clicking into the field first, so the field must take the focus when the sheet
    // opens.
    for (const char c : QByteArray("Noir"))
        QTest::keyClick(window, c);
    key(Qt::Key_Return);
    spinFor(300);
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_FALSE(store().newFolderRequest());
    // Return has two effects, both checked: the folder is pinned, and the title that the request
    // named is put into it.
    EXPECT_EQ(store().tagStore().pinned, QStringList{QStringLiteral("Noir")});
    EXPECT_EQ(store().tagStore().assignments.value(QStringLiteral("movie:b")),
              QSet<QString>{QStringLiteral("Noir")});
}

// The match picker comes up over the window for the title the store names, and Escape closes
// it and clears the name. (TMDB without a key: the sheet's search asks no catalogue.)
TEST_F(MainWindowTest, TheMatchPickerShowsForTheTitleTheStoreNames) {
    configure();
    open();
    // The source and the key are set before the picker opens, so that its first search already
    // meets the missing key and shows the message checked below.
    store().setSource(MetadataSource::TMDB);
    store().setTmdbKey(QString());
    auto* sheet = window->findChild<QObject*>(QStringLiteral("sheet.matchPicker"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->property("visible").toBool());
    store().setMatchPickerEntryID(QStringLiteral("movie:b"));
    spinFor(300);
    ASSERT_TRUE(sheet->property("visible").toBool());
    QQuickItem* intro = namedItem(window, QStringLiteral("intro"));
    ASSERT_TRUE(intro);
    EXPECT_TRUE(intro->property("text").toString().startsWith(
        QStringLiteral("Read from disk as \u201Cmovie:b\u201D")));
    QQuickItem* message = namedItem(window, QStringLiteral("message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("Add your TMDB API key in Settings, or switch to a keyless source."));
    key(Qt::Key_Escape);
    spinFor(300);
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(store().matchPickerEntryID(), std::nullopt);

    // A name of no title shows nothing.
    store().setMatchPickerEntryID(QStringLiteral("movie:none"));
    spinFor(300);
    EXPECT_FALSE(sheet->property("visible").toBool());
}

TEST_F(MainWindowTest, ThePlaybackProblemAlertShowsWhileAProblemIsSet) {
    configure();
    open();
    auto* alert = window->findChild<QObject*>(QStringLiteral("alert.playbackProblem"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Vantile can't play this one"));
    // The problem is put on the store by hand, with a path to no real file: the test is about the
    // alert, not about playing. Escape must clear the store's value, since that value is what
    // keeps the alert up.
    LibraryStore::PlaybackProblem problem;
    problem.title = QStringLiteral("Amber Coast");
    problem.file.path = QStringLiteral("/films/Amber Coast.mkv");
    problem.entryID = QStringLiteral("movie:a");
    store().setPlaybackProblem(problem);
    spinFor(300);
    EXPECT_TRUE(alert->property("visible").toBool());
    key(Qt::Key_Escape);
    spinFor(300);
    EXPECT_EQ(store().playbackProblem(), std::nullopt);
}

// While saves fail, one line at the foot of the window says why; it goes once a save lands.
// Pictures to look at, dark and light, at two sizes.
TEST_F(MainWindowTest, TheSaveFailureNoticeShowsWhileSavesFail) {
    // Atomic, so that a write made on another thread sees the change. It is declared before the
    // writer, whose function refers to it, and so outlives it.
    std::atomic<bool> failing{true};
    FileWriter writer([&](const QString& path, const QByteArray& bytes, QString* error) {
        if (failing) {
            *error = QStringLiteral("Read-only file system");
            return false;
        }
        return FileWriter::writeAtomically(path, bytes, error);
    });
    Persistence::useWriterForTesting(&writer);
    // Declared after the writer and therefore run before the writer is destroyed, also when an
    // ASSERT leaves the test early. Without it, Persistence would keep a pointer to a dead object.
    const auto restore = qScopeGuard([] { Persistence::useWriterForTesting(nullptr); });
    configure();
    QDir().mkpath(QStringLiteral(VANTILE_VIEWS_OUT));

    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        // The round before ended with saves working. Each round goes from failing to working: a
        // change fails to save and brings the notice, then another change is saved and takes it
        // away.
        failing = true;
        open({}, size);
        auto* notice = window->findChild<QQuickItem*>(QStringLiteral("saveFailureNotice"));
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isVisible());
        // Any change that is saved would do; toggling twice also leaves the film as it was for the
        // next size.
        store().toggleWatched(QStringLiteral("movie:a"));
        ASSERT_TRUE(spinUntil([&] { return notice->isVisible(); }));
        auto* text = notice->findChild<QQuickItem*>(QStringLiteral("saveFailureText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->property("text").toString(),
                  QStringLiteral("Vantile can't save changes to its library folder: Read-only file system."));
        // The reason comes from the failed write and is put into the sentence, so its length
        // varies; this one has to fit at both sizes.
        EXPECT_FALSE(text->property("truncated").toBool());
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            spinFor(1500);
            const QImage shot = window->grabWindow();
            ASSERT_EQ(shot.size(), size);
            const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
            ASSERT_TRUE(shot.save(QStringLiteral(VANTILE_VIEWS_OUT "/save-failure-%1%2.png")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), suffix)));
        }
        failing = false;
        store().toggleWatched(QStringLiteral("movie:a"));
        EXPECT_TRUE(spinUntil([&] { return !notice->isVisible(); }));
        // Also done after the last size, so that the application is gone before the writer and
        // `failing` go out of scope.
        app.reset();
    }
}

// The desktop's programs the hand-offs start, faked on PATH: xdg-mime names "default.desktop"
// as every type's default, xdg-open and "fakevlc" write what they were given to their logs.
class FakeDesktop {
public:
    // m_savedPath is set by its member initializer, before this body changes PATH. The fake folder
    // comes first in the new PATH, so its programs hide any installed ones of the same name. The
    // logging scripts append one line per argument: a call with one path adds one line.
    explicit FakeDesktop(const QString& applications) : m_applications(applications) {
        QDir().mkpath(bin());
        QDir().mkpath(applications);
        qputenv("PATH", (bin() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        script(QStringLiteral("xdg-mime"), "echo default.desktop\n");
        for (const char* program : {"xdg-open", "fakevlc"})
            script(QLatin1String(program),
                   QStringLiteral("printf '%s\\n' \"$@\" >> '%1'\n").arg(log(QLatin1String(program))));
        entry(QStringLiteral("default.desktop"), QStringLiteral("Default Player"),
              QStringLiteral("nothing %U"));
    }
    // PATH belongs to the process, so it is put back for whatever runs next.
    ~FakeDesktop() { qputenv("PATH", m_savedPath); }
    QString bin() const { return m_dir.path() + QStringLiteral("/bin"); }
    QString log(const QString& program) const {
        return m_dir.path() + QLatin1Char('/') + program + QStringLiteral(".log");
    }
    QString logged(const QString& program) const {
        // Trimming takes off the newline that the script adds, so that a log of one argument
        // equals that argument.
        return QString::fromUtf8(readFile(log(program))).trimmed();
    }
    void entry(const QString& id, const QString& name, const QString& exec) const {
        // May be called in the middle of a test, which then stands for a player being installed
        // while the application runs.
        writeFile(
            m_applications + QLatin1Char('/') + id,
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n").arg(name, exec).toUtf8());
    }

private:
    void script(const QString& name, const QString& body) const {
        const QString path = bin() + QLatin1Char('/') + name;
        writeFile(path, ("#!/bin/sh\n" + body).toUtf8());
        // The program is started by name through PATH, which takes a file that its owner may
        // execute.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir m_dir;
    QString m_applications;
    QByteArray m_savedPath = qgetenv("PATH");
};

// The alert's second button hands the file on: a local one to the default player, a server
// one to the chosen player when it is installed, else to the settings where one is chosen.
TEST_F(MainWindowTest, ThePlaybackProblemAlertHandsTheFileToAnotherPlayer) {
    // Made before open(), so that the application never sees the real desktop's programs.
    const FakeDesktop desktop(home.dataHome() + QStringLiteral("/applications"));
    configure();
    open();
    auto* alert = window->findChild<QObject*>(QStringLiteral("alert.playbackProblem"));
    ASSERT_TRUE(alert);
    const auto clickButton = [&](const QString& text) {
        QQuickItem* button = nullptr;
        // The wait assigns the button as a side effect and ends when the pointer is no longer
        // null. It is an EXPECT with a null check after it, so a missing label is reported and the
        // rest of the test still runs. The label is part of the object name, so asking for it also
        // checks what the alert offers.
        EXPECT_TRUE(spinUntil(
            [&] { return (button = namedItem(window, QStringLiteral("alertButton:") + text)); }, 5000))
            << text.toStdString();
        if (button) QMetaObject::invokeMethod(button, "clicked");
        spinFor(300);
    };
    LibraryStore::PlaybackProblem local;
    local.title = QStringLiteral("Amber Coast");
    local.file.path = QStringLiteral("/films/Amber Coast.mkv");
    local.entryID = QStringLiteral("movie:a");
    store().setPlaybackProblem(local);
    clickButton(QStringLiteral("Open in Default Player"));
    EXPECT_EQ(store().playbackProblem(), std::nullopt);
    // The log is written by a separate process, so the test has to wait for it.
    EXPECT_TRUE(
        spinUntil([&] { return desktop.logged(QStringLiteral("xdg-open")) == local.file.path; }, 10000));
    EXPECT_FALSE(alert->property("visible").toBool());

    // The same problem with an http address in place of a path. No player has been chosen yet, so
    // the second button must offer the choice instead of the default player.
    LibraryStore::PlaybackProblem server = local;
    server.file.path = QStringLiteral("http://127.0.0.1:9/library/parts/5/file.mkv");
    store().setPlaybackProblem(server);
    clickButton(QStringLiteral("Choose a Player…"));
    EXPECT_EQ(store().playbackProblem(), std::nullopt);
    EXPECT_TRUE(store().showingSettings());
    store().setShowingSettings(false);

    // The player now has a desktop entry that starts the logging script, so choosing it changes
    // the button's label from "Choose a Player…" to "Open in VLC".
    desktop.entry(QStringLiteral("vlc.desktop"), QStringLiteral("VLC media player"),
                  desktop.bin() + QStringLiteral("/fakevlc %U"));
    store().setExternalPlayer({LibraryStore::ExternalPlayer::Kind::VLC, {}});
    store().setPlaybackProblem(server);
    clickButton(QStringLiteral("Open in VLC"));
    // Only the start is compared: what may follow the address in the log is not part of this test.
    EXPECT_TRUE(spinUntil(
        [&] { return desktop.logged(QStringLiteral("fakevlc")).startsWith(server.file.path); }, 10000));
    EXPECT_EQ(store().playbackProblem(), std::nullopt);
}

// A server file no other player may take: its own alert says so, and leads to the player's
// choice, not to the offline settings.
TEST_F(MainWindowTest, AFileThatCannotBeHandedOnSaysWhyInItsOwnAlert) {
    // configure() does not fit here because its films are not on a server, so this test writes a
    // library of one title with an http file and saves the bookmark itself.
    MediaEntry server = titled(QStringLiteral("plex:5"), QStringLiteral("Brass Meridian"));
    server.files.first().path = QStringLiteral("http://127.0.0.1:9/library/parts/5/file.mkv");
    putLibrary({server});
    const QString films = home.path() + QStringLiteral("/Films");
    QDir().mkpath(films);
    Persistence::saveBookmark(QUrl::fromLocalFile(films));
    open();
    store().openExternally(server);
    auto* alert = window->findChild<QObject*>(QStringLiteral("alert.handOff"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(spinUntil([&] { return alert->property("visible").toBool(); }, 5000));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("No player for server files"));
    EXPECT_TRUE(alert->property("message").toString().startsWith(
        QStringLiteral("\u201CBrass Meridian\u201D is on your Plex server")));
    // Both alerts lead to the settings, so it has to be checked that the right one came up.
    EXPECT_FALSE(window->findChild<QObject*>(QStringLiteral("alert.offline"))->property("visible").toBool());
    QQuickItem* choose = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (choose = namedItem(window, QStringLiteral("alertButton:Choose a Player…"))); }, 5000));
    QMetaObject::invokeMethod(choose, "clicked");
    spinFor(300);
    EXPECT_EQ(store().handOffNotice(), std::nullopt);
    EXPECT_TRUE(store().showingSettings());

    // The same hand-off once more, as the first round ended with the button and Escape has to
    // clear the notice too. The settings are closed first so that the alert gets the key.
    store().setShowingSettings(false);
    store().openExternally(server);
    ASSERT_TRUE(spinUntil([&] { return alert->property("visible").toBool(); }, 5000));
    key(Qt::Key_Escape);
    spinFor(300);
    EXPECT_EQ(store().handOffNotice(), std::nullopt) << "dismissed by Escape, the notice goes";
}

// The folder and file choosers as Qt Quick Dialogs draws them where the desktop has none; the
// user's home folder is a scratch one.
class ChooserTest : public MainWindowTest {
protected:
    QTemporaryDir userHome;
    // Read when the fixture is constructed, which is before SetUp() changes HOME.
    QByteArray savedHome = qgetenv("HOME");

    void SetUp() override {
        MainWindowTest::SetUp();
        // Set before a test calls open(), so that the choosers start from the scratch folder and
        // not from the real user's files.
        qputenv("HOME", userHome.path().toUtf8());
        for (const char* folder : {"Films", "Shows", "Music"})
            QDir(userHome.path()).mkpath(QLatin1String(folder));
        writeFile(userHome.path() + QStringLiteral("/Films/Amber.Coast.2019.1080p.mkv"), "not a film");
    }
    void TearDown() override {
        // The application is closed first and HOME put back after that, so it never runs with the
        // real home folder.
        MainWindowTest::TearDown();
        qputenv("HOME", savedHome);
    }
    QObject* dialog(const char* name) { return window->findChild<QObject*>(QLatin1String(name)); }
    QUrl home(const QString& folder = QString()) const {
        // Inside this class the function hides the `home` that MainWindowTest uses. configure()
        // belongs to that class and so still writes to the scratch data home, not to this folder.
        return QUrl::fromLocalFile(folder.isEmpty() ? userHome.path()
                                                    : userHome.path() + QLatin1Char('/') + folder);
    }
    // The row of a folder in the folder chooser's list.
    QQuickItem* delegate(const QString& name) {
        // Null until the chooser has read the folder and made its rows, so callers poll it. The
        // visibility test passes over rows that the list keeps but does not show.
        return findItem(window, [&](QQuickItem* item) {
            return item->objectName().startsWith(QStringLiteral("folderDialogDelegate")) &&
                   item->property("fileName").toString() == name && item->isVisible();
        });
    }
    // The chooser's confirming button, by its label.
    QQuickItem* button(const QString& label) {
        // Visible buttons only, as a dialog that is closed may keep one with the same label. Null
        // when there is none, which clickItem() does not accept, so the chooser has to be open.
        return findItem(window, [&](QQuickItem* item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == label &&
                   item->isVisible();
        });
    }
};

// The welcome page's button, then Library's "Add Folder…": one folder after another, each
// chooser starting where the last one ended.
TEST_F(ChooserTest, TheFolderChooserStartsAtHomeAndAddsTheFolderItShowsOrTheOnePicked) {
    open();
    QQuickItem* welcome = namedItem(window, QStringLiteral("welcomeButton"));
    ASSERT_TRUE(welcome);
    clickItem(window, welcome);
    QObject* folders = dialog("folderDialog");
    // Opening takes a while, as the chooser's own QML is loaded at that point; hence the long
    // limit.
    ASSERT_TRUE(spinUntil([&] { return folders->property("visible").toBool(); }, 10000))
        << "the chooser opens";
    EXPECT_EQ(folders->property("currentFolder").toUrl(), home()) << "it starts in the home folder";
    QQuickItem* title = namedItem(window, QStringLiteral("dialogTitleBarLabel"));
    ASSERT_TRUE(title);
    EXPECT_EQ(
        title->property("text").toString(),
        QStringLiteral(
            "Choose the folder that holds your movies and TV shows. Nothing on disk is renamed or moved."));
    // Whether the text is cut off is known only after the title has been laid out.
    spinFor(100);
    EXPECT_FALSE(title->property("truncated").toBool()) << "the whole title shows";

    // Into Films, then the confirming button with nothing picked inside.
    QQuickItem* films = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (films = delegate(QStringLiteral("Films"))) != nullptr; }, 10000));
    // A double click goes into the folder, where a single one, used further down, only picks it.
    // With nothing picked inside, the confirming button adds the folder that is being shown.
    clickItem(window, films, true);
    ASSERT_TRUE(spinUntil(
        [&] { return folders->property("currentFolder").toUrl() == home(QStringLiteral("Films")); }, 10000));
    spinFor(200);
    clickItem(window, button(QStringLiteral("Add to Library")));
    ASSERT_TRUE(spinUntil([&] { return !store().folders().isEmpty(); }, 10000));
    // Films itself and not the home folder around it, so the button followed the move into the
    // folder.
    EXPECT_EQ(store().folders(), QList<QUrl>{home(QStringLiteral("Films"))});
    EXPECT_TRUE(spinUntil([&] { return store().isConfigured(); }, 10000)) << "and the first scan runs";

    // The menu's item: the chooser starts in the folder chosen last; a folder picked inside it
    // is the one added, beside the first.
    Shell::instance()->addFolder();
    ASSERT_TRUE(spinUntil([&] { return folders->property("visible").toBool(); }, 10000));
    EXPECT_EQ(folders->property("currentFolder").toUrl(), home(QStringLiteral("Films")));
    QQuickItem* crumbs = findItem(window, [](QQuickItem* item) {
        return item->inherits("QQuickFolderBreadcrumbBar") && item->isVisible();
    });
    ASSERT_TRUE(crumbs);
    // The chooser opened inside Films, and Shows lies beside it, so the way there leads up through
    // home.
    clickItem(window, crumbs->property("upButton").value<QQuickItem*>());
    ASSERT_TRUE(spinUntil([&] { return folders->property("currentFolder").toUrl() == home(); }, 10000));
    QQuickItem* shows = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (shows = delegate(QStringLiteral("Shows"))) != nullptr; }, 10000));
    spinFor(200);
    // If the list picked its first row by itself, the button would add a folder that nobody
    // clicked.
    EXPECT_EQ(folders->property("selectedFolder").toUrl(), home())
        << "no folder inside stands picked by itself";
    clickItem(window, shows);
    spinFor(100);
    clickItem(window, button(QStringLiteral("Add to Library")));
    ASSERT_TRUE(spinUntil([&] { return store().folders().size() == 2; }, 10000));
    // The order is the order of adding, and the second folder joins the first instead of replacing
    // it.
    EXPECT_EQ(store().folders(), (QList<QUrl>{home(QStringLiteral("Films")), home(QStringLiteral("Shows"))}));
}

// The card menu's "Choose Custom Poster…" reaches the application's chooser through the store.
TEST_F(ChooserTest, TheCustomPosterIsChosenInTheApplicationsFileChooser) {
    configure();
    QDir(userHome.path()).mkpath(QStringLiteral("Pictures"));
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(userHome.path() + QStringLiteral("/Pictures/amber.png")));
    open();
    // create() gives a plain pointer, which the unique_ptr owns here. It is a local of the test
    // and so goes before the application, which lives until TearDown().
    std::unique_ptr<LibraryViews> views(LibraryViews::create(nullptr, nullptr));
    views->choosePoster(QStringLiteral("movie:a"));
    QObject* files = dialog("fileDialog");
    ASSERT_TRUE(spinUntil([&] { return files->property("visible").toBool(); }, 10000)) << "the chooser opens";
    // choosePoster() was given only an id, so the title shows that the entry was looked up.
    EXPECT_EQ(files->property("title").toString(), QStringLiteral("Choose a poster for Amber Coast."));
    EXPECT_EQ(files->property("currentFolder").toUrl(), home());
    const QStringList filters = files->property("nameFilters").toStringList();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Images (")));

    // Set directly, since moving through folders by mouse is covered by the folder chooser's test.
    files->setProperty("currentFolder", home(QStringLiteral("Pictures")));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The rows come after the folder has been read, so the search is repeated until the
            // picture's row is there. `row` keeps the match for the click below.
            row = findItem(window, [](QQuickItem* item) {
                return item->objectName().startsWith(QStringLiteral("fileDialogDelegate")) &&
                       item->isVisible() &&
                       item->property("fileName").toString() == QStringLiteral("amber.png");
            });
            return row != nullptr;
        },
        10000));
    spinFor(100);
    clickItem(window, row);
    spinFor(100);
    clickItem(window, button(QStringLiteral("Use Poster")));
    ASSERT_TRUE(
        spinUntil([&] { return store().customArtwork().contains(QStringLiteral("movie:a")); }, 10000));
    // Stored as a plain path and not as a file URL.
    EXPECT_EQ(store().customArtwork().value(QStringLiteral("movie:a")),
              userHome.path() + QStringLiteral("/Pictures/amber.png"));
}

// A machine without the module Qt's own choosers need: nothing opens, nothing breaks, and the
// window says so.
TEST_F(ChooserTest, AChooserThatCannotOpenSaysSoInTheWindow) {
    configure();
    open();
    const QmlImportTree lacking = QmlImportTree::without(QStringLiteral("Qt/labs/folderlistmodel"));
    ASSERT_TRUE(lacking.isMade());
    {
        // A module once loaded stays for the process (ctest runs each test in one of its own).
        QQmlEngine probe;
        lacking.install(probe);
        QQmlComponent component(&probe);
        // If this import works although its files are left out of the tree, the module was loaded
        // earlier in the process and cannot be hidden any more, so the test would prove nothing.
        component.setData("import QtQml\nimport Qt.labs.folderlistmodel\nQtObject {}\n", QUrl());
        if (component.status() == QQmlComponent::Ready)
            GTEST_SKIP() << "the folder list module is loaded already";
    }
    // Done after open(): the window has loaded its own imports from the full folder, and what is
    // looked up from now on, such as the chooser's, goes to the tree.
    lacking.install(*app->engine());
    QQuickItem* line = namedItem(window, QStringLiteral("panelProblem"));
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->isVisible());

    // Compared at the end, to show that a chooser that failed added nothing.
    const QList<QUrl> before = store().folders();
    Shell::instance()->addFolder();
    ASSERT_TRUE(spinUntil([&] { return line->isVisible(); }, 10000));
    EXPECT_EQ(
        line->property("text").toString(),
        QStringLiteral("The folder chooser can't open on this computer; the log says what is missing."));
    EXPECT_FALSE(dialog("folderDialog")->property("visible").toBool());
    EXPECT_EQ(store().folders(), before);

    // The poster's file chooser, from the card's menu; the failed panel above is not taken for
    // one still open.
    std::unique_ptr<LibraryViews> views(LibraryViews::create(nullptr, nullptr));
    views->choosePoster(QStringLiteral("movie:a"));
    // The line is already visible from the folder chooser, so its text is awaited and not its
    // visibility. The change of text also shows that the second request was really tried.
    ASSERT_TRUE(spinUntil(
        [&] {
            return line->property("text").toString().startsWith(
                QStringLiteral("The file chooser can't open"));
        },
        10000));
    EXPECT_FALSE(dialog("fileDialog")->property("visible").toBool());
    EXPECT_FALSE(store().customArtwork().contains(QStringLiteral("movie:a")));
}

// Pictures to look at: the folder chooser over the welcome page, the line said when a chooser
// cannot open, and the hand-off alerts, dark and light, at two sizes.
TEST_F(ChooserTest, RendersTheChooserAndTheAlertsToPictures) {
    // shoot() opens the application itself and runs the function after that, so dialog() and
    // store() are used here only inside the functions.
    shoot(QStringLiteral("folder-chooser"), [&] {
        Shell::instance()->chooseLibraryFolder();
        ASSERT_TRUE(spinUntil([&] { return dialog("folderDialog")->property("visible").toBool(); }, 10000));
    });
    shoot(QStringLiteral("chooser-problem"), [&] {
        Shell::instance()->chooseLibraryFolder();
        ASSERT_TRUE(spinUntil([&] { return dialog("folderDialog")->property("visible").toBool(); }, 10000));
        // As the view reports it when Qt's chooser does not load.
        QMetaObject::invokeMethod(dialog("folderDialog"), "close");
        // Reported by hand, so the picture needs no missing module. The chooser is closed first so
        // that it does not cover the line.
        Shell::instance()->panelFailed(QStringLiteral("a picture of the line"));
    });
    // Only now, as the two pictures above need the welcome page behind them, which a configured
    // library would replace.
    configure();
    shoot(QStringLiteral("hand-off-alert"), [&] {
        store().setHandOffNotice(LibraryStore::HandOffNotice{
            QStringLiteral("VLC isn't installed"),
            QStringLiteral(
                "\u201CAmber Coast\u201D opens in your default player instead. Install VLC, or choose "
                "another player in Settings.")});
    });
    shoot(QStringLiteral("playback-problem-alert"), [&] {
        LibraryStore::PlaybackProblem problem;
        problem.title = QStringLiteral("Amber Coast");
        problem.file.path = QStringLiteral("/films/Amber Coast.mkv");
        problem.entryID = QStringLiteral("movie:a");
        store().setPlaybackProblem(problem);
    });
    // The theme is one object for the process, so it is left light for whatever runs next.
    Theme::instance()->setDark(false);
}

// Pictures to look at: the welcome page, Home and browse, dark and light, at two sizes, each
// size in a window of its own.
TEST_F(MainWindowTest, TheMenuBarShowsTheShortcutBesideEachItemThatHasOne) {
    configure();
    open();
    QQuickItem* library = menuBarItem(QStringLiteral("Library"));
    ASSERT_TRUE(library);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      library->mapToScene(QPointF(10, library->height() / 2)).toPoint());
    QObject* menu = library->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    // `opened` turns true at the end of the menu's opening transition, by when its items exist and
    // can be read.
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 3000));
    QHash<QString, QString> shortcuts;
    // Takes the rows of this menu only, without going into a submenu. A row counts if its shortcut
    // label is visible, so the comparison of the whole hash below fails for a missing label and
    // also for one that shows where none belongs.
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        QQuickItem* shortcut =
            item ? item->findChild<QQuickItem*>(QStringLiteral("menuItemShortcut")) : nullptr;
        if (shortcut && shortcut->isVisible())
            shortcuts.insert(item->property("text").toString(), shortcut->property("text").toString());
    }
    const QHash<QString, QString> expected{
        {"Browse and Sort", "Ctrl+Shift+L"},
        {"Home", "Ctrl+0"},
        {"All Movies", "Ctrl+1"},
        {"All TV Shows", "Ctrl+2"},
        {"Continue Watching", "Ctrl+3"},
        {"Watch Later", "Ctrl+4"},
        {"Reload Library", "Ctrl+R"},
        {QString::fromUtf8("Add Folder…"), "Ctrl+O"},
    };
    EXPECT_EQ(shortcuts, expected);
}

TEST_F(MainWindowTest, TheBackdropBlursTheArtworkOfTheTitleWatchedLast) {
    QImage art(320, 180, QImage::Format_RGB32);
    // Plain red, which the flat background is not: each pixel has 230 - 20 = 210 more red than
    // green, so a good deal is left to measure after the blur and the dimming.
    art.fill(QColor(230, 20, 20));
    const QString artPath = home.path() + QStringLiteral("/wide.png");
    ASSERT_TRUE(art.save(artPath));
    MediaEntry amber = titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"));
    amber.backdrop = QUrl::fromLocalFile(artPath).toString();
    configure();
    // configure() is called for its bookmark; the library is then written again with a film that
    // has a backdrop.
    putLibrary({amber, titled(QStringLiteral("movie:b"), QStringLiteral("Brass Meridian"))});
    open({}, QSize(1280, 800));
    Theme::instance()->setDark(true);
    auto* backdrop = window->findChild<QQuickItem*>(QStringLiteral("ambientBackground"));
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->property("source").toUrl(), QUrl());
    // How much redder than green the window's empty right side is, on average.
    const auto redness = [&] {
        const QImage shot = window->grabWindow();
        double sum = 0;
        int n = 0;
        // Every fourth pixel of a block 300 wide and 200 high, 60 from the right and bottom edges:
        // 75 columns by 50 rows, so n is 3750. At 1280x800 that is x from 920 to 1216 and y from
        // 540 to 736. Averaging evens out the grain, which would make a single pixel unreliable.
        for (int y = shot.height() - 260; y < shot.height() - 60; y += 4)
            for (int x = shot.width() - 360; x < shot.width() - 60; x += 4, ++n)
                sum += shot.pixelColor(x, y).red() - shot.pixelColor(x, y).green();
        return sum / n;
    };
    spinFor(300);
    EXPECT_LT(redness(), 4) << "the flat background and its grain";

    // A copy is changed and handed back whole, so that the store learns of the change and the
    // backdrop follows.
    WatchState watch = store().watch();
    PlaybackMark mark;
    mark.position = 600;
    mark.duration = 6000;
    // The backdrop goes by the title watched last; this is the only mark made here, so movie:a is
    // that title.
    mark.openedAt = QDateTime::currentDateTimeUtc();
    watch.resume.insert(QStringLiteral("movie:a"), mark);
    store().setWatch(watch);
    EXPECT_TRUE(spinUntil(
        [&] { return backdrop->property("source").toUrl() == QUrl::fromLocalFile(artPath); }, 3000));
    // The source changes before the picture shows: loading, blurring and fading in take longer, so
    // the colour is polled. The two limits, below 4 before and above 20 after, lie well apart, so
    // a slight tint passes neither check by chance.
    EXPECT_TRUE(spinUntil([&] { return redness() > 20; }, 10000)) << "the blurred artwork shows through";
    Theme::instance()->setDark(false);
}

TEST_F(MainWindowTest, RendersThePagesToPictures) {
    // Has to come before configure(): once a folder is saved, the window opens on Home.
    shoot(QStringLiteral("welcome"), [] {});
    configure();
    shoot(QStringLiteral("home"), [] {});
    shoot(QStringLiteral("browse"),
          [&] { store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All)); });
    shoot(QStringLiteral("sidebar"), [&] { store().setShowingSidebar(true); });
    // The Library menu of the menu bar, with its shortcuts and its submenu.
    shoot(QStringLiteral("menu-library"), [&] {
        // Looked up inside the function because each size has a window of its own.
        QQuickItem* library = menuBarItem(QStringLiteral("Library"));
        ASSERT_TRUE(library);
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            library->mapToScene(QPointF(library->width() / 2, library->height() / 2)).toPoint());
    });
    // The backdrop behind the pages: the title watched last lends it its artwork.
    QImage art(640, 360, QImage::Format_RGB32);
    // A new QImage has undefined pixels; the gradient covers the whole rectangle. The painter is
    // ended before the picture is saved, so that it no longer holds the image.
    QPainter painter(&art);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(0.5, QColor(210, 120, 60));
    gradient.setColorAt(1, QColor(30, 120, 90));
    painter.fillRect(art.rect(), gradient);
    painter.end();
    const QString artPath = home.path() + QStringLiteral("/backdrop.png");
    ASSERT_TRUE(art.save(artPath));
    shoot(QStringLiteral("home-backdrop"), [&] {
        // The backdrop is given to the running store, on a copy that is then set as a whole.
        // entries[0] exists because configure() wrote two films, and the mark below uses the same
        // entry's id, so the film with the artwork is the one watched last.
        QList<MediaEntry> entries = store().entries();
        entries[0].backdrop = QUrl::fromLocalFile(artPath).toString();
        store().setEntries(entries);
        WatchState watch = store().watch();
        PlaybackMark mark;
        mark.position = 1800;
        mark.duration = 6000;
        mark.openedAt = QDateTime::currentDateTimeUtc();
        watch.resume.insert(entries[0].id, mark);
        store().setWatch(watch);
    });
    Theme::instance()->setDark(false);
}

} // namespace
