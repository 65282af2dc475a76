#include "../AppTestSupport.h"

#include "app/Navigation.h"
#include "app/Shell.h"
#include "app/VantilePlexApp.h"
#include "design/Theme.h"
#include "platform/core/FileWriter.h"
#include "updates/Ticket.h"

#include <QDir>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <functional>

namespace {

class MainWindowTest : public AppTest {
protected:
    std::unique_ptr<VantilePlexApp> app;
    QQuickWindow* window = nullptr;

    void open(QStringList arguments = {}, QSize size = {}) {
        arguments.prepend(QStringLiteral("vantile-app"));
        app = std::make_unique<VantilePlexApp>(arguments);
        app->setInitialWindowSize(size);
        ASSERT_TRUE(app->showMainWindow());
        window = app->mainWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override {
        app.reset();
        AppTest::TearDown();
    }

    LibraryStore& store() { return *app->store(); }

    // The page slot that shows now.
    std::string shownPage() {
        QStringList shown;
        for (QObject* slot : window->findChildren<QObject*>()) {
            if (!slot->objectName().startsWith(QStringLiteral("page."))) continue;
            if (slot->property("shown").toBool()) shown.append(slot->objectName());
        }
        return shown.join(QLatin1Char(',')).toStdString();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, Qt::Key(key), modifiers);
        spinFor(30);
    }

    // The menu bar's title of a menu.
    QQuickItem* menuBarItem(const QString& title) const {
        QList<QQuickItem*> items{window->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeFirst();
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title)
                return item;
            items.append(item->childItems());
        }
        return nullptr;
    }

    void configure() {
        putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast")),
                    titled(QStringLiteral("movie:b"), QStringLiteral("Brass Meridian"))});
        const QString films = home.path() + QStringLiteral("/Films");
        QDir().mkpath(films);
        Persistence::saveBookmark(QUrl::fromLocalFile(films));
    }
};

TEST_F(MainWindowTest, TheWindowCannotBeMadeSmallerThanItsMinimum) {
    open();
    EXPECT_EQ(window->minimumSize(), QSize(1120, 720));
    auto* root = window->findChild<QQuickItem*>(QStringLiteral("rootView"));
    ASSERT_TRUE(root);
    EXPECT_EQ(QSizeF(root->implicitWidth(), root->implicitHeight()), QSizeF(1120, 720));
}

// The CRT layout is chosen once per process: ctest runs each test in a process of its own.
TEST_F(MainWindowTest, TheCrtLayoutAllowsASmallerWindow) {
    Theme::setCrtLayout(true);
    if (!Theme::crtLayout()) GTEST_SKIP() << "the ordinary layout was chosen in this process";
    open();
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
}

TEST_F(MainWindowTest, AnUnconfiguredLibraryShowsTheWelcomePageUnderTheHeader) {
    open();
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

TEST_F(MainWindowTest, TheBrowsePageStaysInPlaceFromOneFilterToTheNext) {
    configure();
    open();
    store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies));
    spinFor(50);
    auto* slot = window->findChild<QObject*>(QStringLiteral("page.browse"));
    ASSERT_TRUE(slot);
    QObject* page = slot->property("item").value<QObject*>();
    ASSERT_TRUE(page);
    store().setBrowseFilter(LibraryFilter::genre(QStringLiteral("Noir")));
    spinFor(50);
    EXPECT_EQ(slot->property("item").value<QObject*>(), page);
    EXPECT_EQ(page->property("filter").value<LibraryFilter>(), LibraryFilter::genre(QStringLiteral("Noir")));
}

// A menu's actions, with those of its submenus.
void collectMenu(QObject* menu, QList<QObject*>& into) {
    if (!menu || into.contains(menu)) return;
    into.append(menu);
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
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
        const QQmlListReference menus(object, "menus");
        for (qsizetype i = 0; i < menus.count(); ++i) collectMenu(menus.at(i), into);
    }
}

// Every shortcut in the window, by key sequence: the menu's actions and the window's own.
QMultiHash<QString, QString> shortcuts(QQuickWindow* window) {
    QMultiHash<QString, QString> bound;
    QList<QObject*> objects;
    collect(window, objects);
    for (QObject* object : std::as_const(objects)) {
        const QString type = QString::fromLatin1(object->metaObject()->className());
        QVariant sequence;
        if (object->inherits("QQuickAction")) sequence = object->property("shortcut");
        else if (object->inherits("QQuickShortcut")) sequence = object->property("sequence");
        else continue;
        if (!sequence.isValid()) continue;
        QKeySequence keys = sequence.typeId() == QMetaType::QKeySequence ? sequence.value<QKeySequence>()
                            : sequence.typeId() == QMetaType::Int
                                ? QKeySequence(QKeySequence::StandardKey(sequence.toInt()))
                                : QKeySequence(sequence.toString());
        if (keys.isEmpty()) continue;
        const QString name = object->objectName().isEmpty() ? type : object->objectName();
        bound.insert(keys.toString(QKeySequence::PortableText), name);
    }
    return bound;
}

TEST_F(MainWindowTest, EachShortcutIsBoundOnceToItsCommand) {
    open();
    const QMultiHash<QString, QString> bound = shortcuts(window);
    for (const QString& keys : bound.uniqueKeys())
        EXPECT_EQ(bound.count(keys), 1) << keys.toStdString() << " is bound to " << bound.values(keys).join(", ").toStdString();
    const std::pair<const char*, const char*> expected[] = {
        {"Ctrl+Shift+L", "command.browseAndSort"}, {"Ctrl+0", "command.home"},
        {"Ctrl+1", "command.allMovies"},           {"Ctrl+2", "command.allShows"},
        {"Ctrl+3", "command.continueWatching"},    {"Ctrl+4", "command.watchLater"},
        {"Ctrl+R", "command.reloadLibrary"},       {"Ctrl+O", "command.addFolder"},
        {"Ctrl+,", "command.plexSettings"},        {"Ctrl+Shift+M", "command.miniPlayer"},
        {"Ctrl+Q", "command.quit"},                {"Ctrl+[", "shortcut.back"},
        {"Ctrl+Shift+R", "shortcut.rescan"},       {"Esc", "shortcut.escape"},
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
    store().setSearchText(QStringLiteral("amber"));
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(store().browseFilter(), std::nullopt);
    EXPECT_EQ(store().searchText(), QString());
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
    spinFor(600);
    // Over the header bar, right of the sidebar.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 60));
    spinFor(50);
    EXPECT_FALSE(store().showingSidebar());
}

QWindow* ticketWindow(VantilePlexApp& app) {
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
}

TEST_F(MainWindowTest, AClaimedTicketIsOfferedOnceWhenTheLibraryIsConfigured) {
    Ticket::Record record;
    record.no = 7;
    record.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    record.code = QStringLiteral("CD34");
    defaults().set(QStringLiteral("ticketRecord"), record.toJson());
    configure();
    open();
    QWindow* ticket = ticketWindow(*app);
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(spinUntil([&] { return ticket->isVisible(); }, 5000)) << "the stored ticket arrives with the start-up";
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("ticketWelcomed")));
    ticket->hide();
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
    open({QStringLiteral("-settings")});
    spinFor(50);
    EXPECT_FALSE(ticketWindow(*app)->isVisible());
    EXPECT_FALSE(defaults().contains(QStringLiteral("ticketWelcomed")));
    // Configured while the settings sheet is up: the offer still waits.
    ASSERT_TRUE(spinUntil([&] { return store().showingSettings(); }, 5000));
    store().addFolderForTesting(QUrl::fromLocalFile(home.path()));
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
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("alertButton:Offline Settings…")) settings = item;
        for (QQuickItem* child : item->childItems()) look(child);
    };
    look(window->contentItem());
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(settings, "clicked");
    spinFor(300);
    EXPECT_EQ(store().offlineNotice(), std::nullopt);
    EXPECT_TRUE(store().showingSettings());

    store().setShowingSettings(false);
    store().setOfflineNotice(QStringLiteral("Again."));
    spinFor(300);
    key(Qt::Key_Escape);
    spinFor(300);
    EXPECT_EQ(store().offlineNotice(), std::nullopt) << "dismissed by Escape, the notice goes";
}

TEST_F(MainWindowTest, ThePlaybackProblemAlertShowsWhileAProblemIsSet) {
    configure();
    open();
    auto* alert = window->findChild<QObject*>(QStringLiteral("alert.playbackProblem"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Vantile can't play this one"));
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
    std::atomic<bool> failing{true};
    FileWriter writer([&](const QString& path, const QByteArray& bytes, QString* error) {
        if (failing) {
            *error = QStringLiteral("Read-only file system");
            return false;
        }
        return FileWriter::writeAtomically(path, bytes, error);
    });
    Persistence::useWriterForTesting(&writer);
    const auto restore = qScopeGuard([] { Persistence::useWriterForTesting(nullptr); });
    configure();
    QDir().mkpath(QStringLiteral(VANTILE_VIEWS_OUT));

    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        failing = true;
        open({}, size);
        auto* notice = window->findChild<QQuickItem*>(QStringLiteral("saveFailureNotice"));
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isVisible());
        store().toggleWatched(QStringLiteral("movie:a"));
        ASSERT_TRUE(spinUntil([&] { return notice->isVisible(); }));
        auto* text = notice->findChild<QQuickItem*>(QStringLiteral("saveFailureText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->property("text").toString(),
                  QStringLiteral("Vantile can't save changes to its library folder: Read-only file system."));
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
        app.reset();
    }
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
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 3000));
    QHash<QString, QString> shortcuts;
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
    art.fill(QColor(230, 20, 20));
    const QString artPath = home.path() + QStringLiteral("/wide.png");
    ASSERT_TRUE(art.save(artPath));
    MediaEntry amber = titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"));
    amber.backdrop = QUrl::fromLocalFile(artPath).toString();
    configure();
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
        for (int y = shot.height() - 260; y < shot.height() - 60; y += 4)
            for (int x = shot.width() - 360; x < shot.width() - 60; x += 4, ++n)
                sum += shot.pixelColor(x, y).red() - shot.pixelColor(x, y).green();
        return sum / n;
    };
    spinFor(300);
    EXPECT_LT(redness(), 4) << "the flat background and its grain";

    WatchState watch = store().watch();
    PlaybackMark mark;
    mark.position = 600;
    mark.duration = 6000;
    mark.openedAt = QDateTime::currentDateTimeUtc();
    watch.resume.insert(QStringLiteral("movie:a"), mark);
    store().setWatch(watch);
    EXPECT_TRUE(spinUntil(
        [&] { return backdrop->property("source").toUrl() == QUrl::fromLocalFile(artPath); }, 3000));
    EXPECT_TRUE(spinUntil([&] { return redness() > 20; }, 10000)) << "the blurred artwork shows through";
    Theme::instance()->setDark(false);
}

TEST_F(MainWindowTest, RendersThePagesToPictures) {
    QDir().mkpath(QStringLiteral(VANTILE_VIEWS_OUT));
    const auto shoot = [&](const QString& name, const std::function<void()>& arrange) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            open({}, size);
            arrange();
            for (const bool dark : {true, false}) {
                Theme::instance()->setDark(dark);
                spinFor(1500);
                const QImage shot = window->grabWindow();
                ASSERT_EQ(shot.size(), size);
                const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
                ASSERT_TRUE(shot.save(QStringLiteral(VANTILE_VIEWS_OUT "/%1-%2%3.png")
                                          .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"), suffix)));
            }
            app.reset();
        }
    };
    shoot(QStringLiteral("welcome"), [] {});
    configure();
    shoot(QStringLiteral("home"), [] {});
    shoot(QStringLiteral("browse"), [&] { store().setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All)); });
    shoot(QStringLiteral("sidebar"), [&] { store().setShowingSidebar(true); });
    // The Library menu of the menu bar, with its shortcuts and its submenu.
    shoot(QStringLiteral("menu-library"), [&] {
        QQuickItem* library = menuBarItem(QStringLiteral("Library"));
        ASSERT_TRUE(library);
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            library->mapToScene(QPointF(library->width() / 2, library->height() / 2)).toPoint());
    });
    // The backdrop behind the pages: the title watched last lends it its artwork.
    QImage art(640, 360, QImage::Format_RGB32);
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
