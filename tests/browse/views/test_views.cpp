/*
 * Loads snippets of QML into a test window, sends them keys, clicks, pointer moves, wheel turns
 * and drops, and checks the outcome in item properties, item geometry, drawn pixels and the
 * library store. The store is the meeting point: a test fills it, the views draw from it, and what
 * a view does with input is read back from it. Input helpers let the event loop run for a moment
 * before they return, so bindings have settled when the next check reads them. Animations, menus
 * and late-built items take longer and are waited for by their own state. Settings such as the
 * theme, reduced motion and the seen-hint flag live outside the page, so tests that depend on them
 * set them before loading it.
 */
#include "ViewSupport.h"

#include "browse/EntryDrag.h"

#include <QMimeData>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QSignalSpy>

// The library views loaded from QML and driven like a person would: keys, clicks, the pointer
// and drops.
namespace {

// The input helpers send to the window and not to an item, so focus, stacking and shortcuts decide
// who gets the event, as in the running program. The lookup helpers only read.
class ViewsTest : public ViewTest {
protected:
    // A null item records a failure and ends this helper, but the calling test goes on with its
    // next line. The centre is worked out in the item's own coordinates and then mapped to the
    // scene: an item 100 by 40 whose corner is at (200, 50) is clicked at (250, 70).
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(30);
    }
    // Sends a press and a release. A key that the page leaves alone goes on to the window's
    // shortcuts, which is what the tests with `stepBack` measure.
    void key(Qt::Key k) {
        QTest::keyClick(window.get(), k);
        spinFor(30);
    }
    // The main window's Escape, which steps back one level (here: leaves the browse page).
    const QByteArray stepBack =
        "Shortcut { objectName: \"stepBack\"; sequence: \"Escape\"; property int steps: 0\n"
        "  onActivated: { steps++; LibraryViews.store.browseFilter = null } }\n";
    // The title cards of the library, as the grid's cells give them their facts; each named
    // `prefix` and its title's id. The cells are those of a page that sets no folders in place
    // of titles, so every title keeps its card.
    static QByteArray cards(const QByteArray& prefix) {
        // With the prefix "card", title t1 is found as "cardt1". The text closes its own braces
        // but has no parent for the cards, so callers wrap it in a Row. The prefix lands inside a
        // QML string literal and must hold no quotes.
        return "Repeater { model: BrowseCellModel { filter: LibraryViews.filterOf(Library.Movies) }\n"
               "  EntryCard { objectName: \"" +
               prefix + "\" + entryID } }";
    }
    // Gives -1 when the loaded page has no such shortcut, so a test that forgot to add `stepBack`
    // cannot pass a check for 0 steps.
    int stepsBack() const {
        QObject* shortcut = root->findChild<QObject*>(QStringLiteral("stepBack"));
        return shortcut ? shortcut->property("steps").toInt() : -1;
    }
    // Calls the view's method by name, as the grid is known here only as a plain item. The result
    // is null for an index whose cell is not built at the moment, for example one far outside the
    // part in view, so callers check it first.
    QQuickItem* gridItem(QQuickItem* grid, int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }
    // Drags `mime` onto the middle of `target` and drops it there.
    void drop(QQuickItem* target, QMimeData* mime) {
        // The events go in the order of a real drag, enter, move, drop, because a drop area takes
        // a drop only once the drag has entered it. They are sent and not posted, so they are
        // handled before this returns; `mime` stays the caller's and may live on the stack.
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &move);
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &dropped);
        spinFor(30);
    }
};

// The number of columns is not worked out here. The page says where Down leads, and the grid says
// where that cell is drawn. With five columns, Down from cell 0 must give cell 5, which has the x
// of cell 0 and lies one cell height lower, while cell 4 still ends the first row.
TEST_F(ViewsTest, GridCursorStepsByTheColumnsTheGridDraws) {
    store->setEntries(library(40));
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    QQuickItem* page = load("BrowseView { filter: LibraryViews.filterOf(Library.All) }");
    ASSERT_TRUE(page);
    QQuickItem* grid = find(QStringLiteral("browseGrid"));
    ASSERT_TRUE(grid);
    for (const int width : {560, 900, 1280, 1500, 1920}) {
        resize(QSize(width, 900));
        // The round before leaves the cursor on cell 0, from where Right would move to cell 1.
        // With -1, meaning no cursor, the first arrow places it on cell 0 again.
        page->setProperty("cursor", -1);
        key(Qt::Key_Right); // places the cursor on the first cell
        ASSERT_EQ(page->property("cursor").toInt(), 0) << width;
        key(Qt::Key_Down);
        const int below = page->property("cursor").toInt();
        QQuickItem* first = gridItem(grid, 0);
        QQuickItem* under = gridItem(grid, below);
        ASSERT_TRUE(first && under) << width;
        // The card straight below the first one: same column, next row.
        EXPECT_DOUBLE_EQ(under->x(), first->x()) << width;
        EXPECT_DOUBLE_EQ(under->y(), first->y() + grid->property("cellHeight").toDouble()) << width;
        QQuickItem* before = gridItem(grid, below - 1);
        ASSERT_TRUE(before);
        EXPECT_LT(before->y(), under->y()) << width << ": the cell before it ends the first row";
        key(Qt::Key_Up);
        EXPECT_EQ(page->property("cursor").toInt(), 0) << width;
    }
}

TEST_F(ViewsTest, GridKeysOpenTitlesAndFoldersAndEscapeClearsTheCursorOnce) {
    store->setEntries(library(6));
    fileIn(QStringLiteral("Weekend"), {QStringLiteral("t2")}, true);
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    QQuickItem* page = load("BrowseView { filter: LibraryViews.filterOf(Library.All)\n" + stepBack + "}");
    ASSERT_TRUE(page);
    key(Qt::Key_Return);
    EXPECT_EQ(store->selectedEntryID(), std::nullopt) << "no cursor: Return goes on";
    // Without a cursor the first arrow, whichever it is, just places it on the first cell. Return
    // therefore opens a title here, and the Right below moves one cell on, to the folder.
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    ASSERT_TRUE(store->selectedEntryID());
    store->setSelectedEntryID(std::nullopt);
    key(Qt::Key_Right); // the folder after the first title
    key(Qt::Key_Return);
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag(QStringLiteral("Weekend")));
    // Escape with the cursor set only clears it; the next one is the window's, which leaves
    // the page.
    key(Qt::Key_Escape);
    // Two signs show that the shortcut has not run: its count is still 0, and the filter is still
    // set, which its handler would have cleared. The second Escape turns both around.
    EXPECT_EQ(page->property("cursor").toInt(), -1);
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag(QStringLiteral("Weekend")));
    EXPECT_EQ(stepsBack(), 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(stepsBack(), 1);
    EXPECT_EQ(store->browseFilter(), std::nullopt);
}

TEST_F(ViewsTest, ArrowHintShowsOnceOnWhicheverPageTakesTheFirstArrow) {
    store->setEntries(library(6));
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    // The flag is stored for the user and not in the page, so it is put back to unseen before the
    // page loads. The page writes it when the hint shows, and that is what keeps the hint away on
    // the home page below.
    UserDefaults::standard().set(QStringLiteral("seenArrowHint"), false);
    QQuickItem* page = load("BrowseView { filter: LibraryViews.filterOf(Library.All) }");
    ASSERT_TRUE(page);
    key(Qt::Key_Return); // not an arrow: no hint
    EXPECT_FALSE(page->property("showingHint").toBool());
    key(Qt::Key_Down);
    EXPECT_TRUE(page->property("showingHint").toBool());
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("seenArrowHint")));

    page = load("HomeView { }");
    ASSERT_TRUE(page);
    key(Qt::Key_Down);
    EXPECT_FALSE(page->property("showingHint").toBool()) << "shown once per user, on either page";
    // The cursor shows that the home page did take the arrow, so the hint is missing because it
    // was seen before and not because the key got lost.
    EXPECT_FALSE(page->property("cursor").isNull());
}

TEST_F(ViewsTest, GridScrollsToItsTopWhenATitleStartsItsFlight) {
    store->setEntries(library(60));
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    QQuickItem* page = load("BrowseView { filter: LibraryViews.filterOf(Library.All) }");
    ASSERT_TRUE(page);
    QQuickItem* grid = find(QStringLiteral("browseGrid"));
    // A flickable rests with its margin in view, which puts its top at a negative position: with
    // an origin of 0 and a top margin of 80, `top` is -80. Comparing with 0 would be off by the
    // margin.
    const double top = grid->property("originY").toDouble() - grid->property("topMargin").toDouble();
    grid->setProperty("contentY", top + 1500);
    spinFor(50);
    // The scroll is an animation, which runs at the pace of the frames drawn (slow on a loaded
    // machine): wait for it to end, not for a time.
    QObject* scroll = page->findChild<QObject*>(QStringLiteral("gridScroll"));
    ASSERT_TRUE(scroll);
    store->setArrivalInFlight(QStringLiteral("t30"));
    // The start is awaited before the end. Waiting for "not running" alone would succeed at once,
    // before the animation had begun.
    ASSERT_TRUE(spinUntil([&] { return scroll->property("running").toBool(); }, 2000));
    ASSERT_TRUE(spinUntil([&] { return !scroll->property("running").toBool(); }, 20000));
    EXPECT_NEAR(grid->property("contentY").toDouble(), top, 1);
    grid->setProperty("contentY", top + 1500);
    spinFor(50);
    store->setArrivalInFlight(std::nullopt);
    // Here nothing should start, so there is no state to wait for. A fixed time gives an unwanted
    // scroll the chance to show itself in the position checked below.
    spinFor(700);
    EXPECT_FALSE(scroll->property("running").toBool());
    EXPECT_NEAR(grid->property("contentY").toDouble(), top + 1500, 1) << "a flight ending moves nothing";
}

TEST_F(ViewsTest, CardsShowTheMarksOfTheirState) {
    QList<MediaEntry> entries = library(6);
    entries[0].poster.reset();              // t1: no artwork
    entries[1].addedAt = clock.addDays(-1); // t2: new
    // This is t4, which is also watched below: the two marks have to show side by side on one
    // card.
    entries[3].matchState = MatchState::Unmatched;
    store->setEntries(entries);
    setWatch([](WatchState& w) {
        w.watchedMovies.insert(QStringLiteral("t4"));                           // t4: watched
        w.resume.insert(QStringLiteral("t5"), BrowseFixtures::mark(600, 6000)); // t5: in progress
        w.watchlist.insert(QStringLiteral("t6"));
    });
    // Both folders hold t5, which is in progress as well, so its card has dots and a progress bar
    // to fit in together.
    fileIn(QStringLiteral("A"), {QStringLiteral("t5")}, false, QStringLiteral("red"));
    fileIn(QStringLiteral("B"), {QStringLiteral("t5")}, false);
    QQuickItem* page = load("Row { spacing: 20\n" + cards("card") + " }", QSize(1280, 400));
    ASSERT_TRUE(page);
    spinFor(300);
    // The search starts inside one card, since the cards use the same object names for their marks
    // and a search of the whole page could find another card's.
    auto mark = [this](int card, const char* name) {
        return shown(find(QString::fromLatin1(name), find(QStringLiteral("cardt%1").arg(card))));
    };
    // Each mark is checked on all six cards, so a mark that turns up on the wrong card fails just
    // as a missing one does.
    const struct {
        const char* name;
        std::array<bool, 6> on; // cards t1 ... t6
    } marks[] = {
        {"watchedMark", {false, false, false, true, false, false}},
        {"progressBar", {false, false, false, false, true, false}},
        {"newBand", {false, true, false, false, false, false}},
        {"watchLaterBand", {false, false, false, false, false, true}},
        {"unmatchedMark", {false, false, false, true, false, false}},
        {"folderDots", {false, false, false, false, true, false}},
    };
    for (const auto& m : marks) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(mark(i + 1, m.name), m.on[size_t(i)]) << m.name << " on t" << i + 1;
    }
    // Two folders give two dots, lifted clear of the progress bar.
    QQuickItem* dots = find(QStringLiteral("folderDots"), find(QStringLiteral("cardt5")));
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->childItems().size() - 1, 2); // the dots and their repeater
    QQuickItem* card5 = find(QStringLiteral("cardt5"));
    // Measured from the card's bottom edge up to the dots' bottom edge: on a card 265.5 tall the
    // dots end at 247.5.
    EXPECT_DOUBLE_EQ(card5->height() - (dots->y() + dots->height()), 18);
    // Missing artwork: the placeholder with the film symbol.
    QQuickItem* poster = find(QStringLiteral("poster"), find(QStringLiteral("cardt1")));
    ASSERT_TRUE(poster);
    // A title with no artwork at all counts as failed and not as still loading, and that brings up
    // the placeholder.
    EXPECT_TRUE(poster->property("failed").toBool());
    EXPECT_TRUE(shown(find(QStringLiteral("posterPlaceholder"), find(QStringLiteral("cardt1")))));
    // A card 177 wide is 265.5 tall.
    EXPECT_DOUBLE_EQ(card5->height(), 265.5);

    // The marks follow the store's changes.
    setWatch([](WatchState& w) {
        // The assignment replaces the whole set, so t1 gains the mark and t4 loses it in one
        // change. The resume point of t5 is left as it was.
        w.watchedMovies = {QStringLiteral("t1")};
        w.watchlist.clear();
    });
    fileIn(QStringLiteral("C"), {QStringLiteral("t2")}, false);
    // A copy of the list: the loop changes the copy, and the views hear of it only when it is
    // handed back through setEntries.
    QList<MediaEntry> changed = store->entries();
    for (MediaEntry& e : changed)
        if (e.id == QStringLiteral("t4")) e.matchState = MatchState::Matched;
    store->setEntries(changed);
    spinFor(300);
    const struct {
        const char* name;
        int card;
        bool on;
    } after[] = {
        {"watchedMark", 1, true}, {"watchedMark", 4, false},   {"watchLaterBand", 6, false},
        {"folderDots", 2, true},  {"unmatchedMark", 4, false},
    };
    for (const auto& m : after)
        EXPECT_EQ(mark(m.card, m.name), m.on) << m.name << " on t" << m.card << " after";
}

TEST_F(ViewsTest, HoverLiftsTheCardUnlessMotionIsReduced) {
    store->setEntries(library(2));
    setWatch([](WatchState& w) { w.watchedMovies.insert(QStringLiteral("t1")); });
    for (const bool reduced : {false, true}) {
        // Set before the page loads, so the cards of each round are built under the setting they
        // are tested with.
        Motion::instance()->setReduceMotion(reduced);
        QQuickItem* page = load("Row { x: 40; y: 40\n" + cards("card") + " }", QSize(400, 400));
        ASSERT_TRUE(page);
        QQuickItem* card = find(QStringLiteral("cardt1"));
        const QPointF at = card->mapToScene(QPointF(60, 90));
        // Two moves a few pixels apart, both on card t1, as a pointer passing over it makes them.
        // The longer wait after them lets the lift play out before visibility and opacity are
        // read.
        QTest::mouseMove(window.get(), at.toPoint());
        spinFor(30);
        QTest::mouseMove(window.get(), (at + QPointF(3, 3)).toPoint());
        spinFor(600);
        EXPECT_EQ(shown(find(QStringLiteral("hoverDetail"), card)), !reduced) << reduced;
        EXPECT_EQ(shown(find(QStringLiteral("shade"), card)), !reduced) << reduced;
        // The marks stay while nothing lifts.
        QQuickItem* marks = find(QStringLiteral("watchedMark"), card)->parentItem()->parentItem();
        EXPECT_EQ(marks->opacity() > 0.5, reduced) << reduced;
    }
}

// Dropping one title on another files both in a new folder. The three drops differ in what they
// carry: text that is no title's id, text that is one, and the program's own type.
TEST_F(ViewsTest, DropsOnACardTakeOurTypeAndOnlyTitleTextFromElsewhere) {
    store->setEntries(library(3));
    QQuickItem* page = load("Row {\n" + cards("target") + " }", QSize(600, 400));
    ASSERT_TRUE(page);
    QQuickItem* target = find(QStringLiteral("targett1"));

    QMimeData foreign;
    foreign.setText(QStringLiteral("some text from another application"));
    drop(target, &foreign);
    EXPECT_TRUE(store->allTags().isEmpty()) << "foreign text files nothing";

    QMimeData titleText;
    // Plain text is taken when it is the id of a title in the library. Dropped on t1, it makes a
    // folder of t1 and t2.
    titleText.setText(QStringLiteral("t2"));
    drop(target, &titleText);
    ASSERT_EQ(store->allTags().size(), 1);
    EXPECT_EQ(store->members(store->allTags().first()), (QSet<QString>{"t1", "t2"}));

    QMimeData ours;
    // The program's own type carries the bare id as bytes and goes before the text that comes with
    // it; otherwise this drop would be turned away like the first one.
    ours.setData(QString::fromLatin1(EntryDrag::mimeType), "t3");
    ours.setText(QStringLiteral("ignored"));
    drop(target, &ours);
    ASSERT_EQ(store->allTags().size(), 2);
    EXPECT_EQ(store->allTags().at(1).name, "Folder 2");
    // t1 is in a folder already, yet the drop makes a second one and does not add to the first. A
    // title may be in several folders.
    EXPECT_EQ(store->members(store->allTags().at(1)), (QSet<QString>{"t1", "t3"}));
    EXPECT_FALSE(target->property("dropTargeted").toBool());
}

TEST_F(ViewsTest, HomeShowsRailsAndBannersFromTheStore) {
    store->setEntries(library(12));
    setWatch([](WatchState& w) { w.resume.insert(QStringLiteral("t1"), BrowseFixtures::mark(2700, 6000)); });
    QQuickItem* page = load("HomeView { }");
    ASSERT_TRUE(page);
    spinFor(100);
    const int rails = int(store->homeRails().size());
    // Guards the loop below, which would pass without checking anything if the store gave no
    // rails.
    ASSERT_GT(rails, 2);
    for (int r = 0; r < rails; ++r)
        EXPECT_TRUE(find(QStringLiteral("rail-%1").arg(r))) << r;
    EXPECT_TRUE(shown(find(QStringLiteral("resumeHero"))));
    // The named items exist even while their banner is hidden, so finding one proves nothing.
    // Whether it shows is read two parents up.
    for (const char* banner : {"scanBanner", "loadFailureBanner", "offlineBanner", "arrivalsBanner"})
        EXPECT_FALSE(shown(find(QString::fromLatin1(banner))->parentItem()->parentItem())) << banner;

    // The headline is made from the count; the file name passed along does not appear in it.
    store->setPhase(LibraryPhase::scanning(4, QStringLiteral("Glass Orchard (2019).mkv")));
    spinFor(30);
    EXPECT_TRUE(shown(find(QStringLiteral("scanBanner"))->parentItem()->parentItem()));
    EXPECT_EQ(find(QStringLiteral("scanHeadline"))->property("text").toString(),
              QString::fromUtf8("Loading — 4 items"));

    const QString failure = QStringLiteral("Could not reach http://10.0.0.2:32400/?X-Plex-Token=abc123");
    // With local folders as the source, a failed phase brings up no banner. The same failure is
    // set again below with the server source, where it does.
    store->setPhase(LibraryPhase::failed(failure));
    spinFor(30);
    EXPECT_FALSE(shown(find(QStringLiteral("loadFailureBanner"))->parentItem()->parentItem()))
        << "local folders";
    store->setLibrarySource(LibrarySource::Plex); // a new source starts its phase afresh
    spinFor(50);                                  // and its reload, which fails without a server
    // The order matters: changing the source resets the phase, and the reload it starts sets one
    // of its own. Set any earlier, this failure would be overwritten.
    store->setPhase(LibraryPhase::failed(failure));
    spinFor(30);
    QQuickItem* failureBanner = find(QStringLiteral("loadFailureBanner"));
    EXPECT_TRUE(shown(failureBanner->parentItem()->parentItem()));
    // The token's value is masked before the message is shown, and the rest of the text stays. Its
    // six characters become eight bullets, so not even the length shows through.
    EXPECT_EQ(find(QStringLiteral("noticeDetail"), failureBanner)->property("text").toString(),
              QStringLiteral("Could not reach http://10.0.0.2:32400/?X-Plex-Token=") +
                  QString(8, QChar(0x2022)));
    store->setLibrarySource(LibrarySource::Local);

    QList<LibraryStore::Arrival> arrivals;
    for (const char* id : {"t3", "t4", "t5"})
        arrivals.append({QString::fromLatin1(id), QString(), clock, std::nullopt});
    store->setArrivals(arrivals);
    spinFor(30);
    EXPECT_EQ(find(QStringLiteral("arrivalsTitle"))->property("text").toString(),
              "3 new arrivals are waiting");
    click(find(QStringLiteral("arrivalsArea")));
    EXPECT_EQ(store->browseFilter(), LibraryFilter(LibraryFilter::Kind::All));
    // Cleared so that the check after the next click can succeed only if the rail header sets the
    // filter itself.
    store->setBrowseFilter(std::nullopt);

    // A rail header opens its filter, with the count of every title the filter takes.
    QQuickItem* rail0 = find(QStringLiteral("rail-0"));
    EXPECT_EQ(find(QStringLiteral("railCount"), rail0)->property("text").toString(),
              QString::number(store->count(store->homeRails().first().filter)));
    click(find(QStringLiteral("railHeaderArea"), rail0));
    EXPECT_EQ(store->browseFilter(), store->homeRails().first().filter);
}

TEST_F(ViewsTest, HomeCursorMovesOverTheRailsAndOpensTitles) {
    // Loaded while the store has no titles. The same page stays open when they arrive below, so
    // this also covers rails appearing on a page already shown.
    QQuickItem* page = load("HomeView {\n" + stepBack + "}");
    ASSERT_TRUE(page);
    key(Qt::Key_Down);
    // An empty QML value can reach C++ as an invalid variant, a null one or a script value holding
    // null; each of them means no cursor.
    EXPECT_TRUE(page->property("cursor").isNull() || !page->property("cursor").isValid() ||
                page->property("cursor").value<QJSValue>().isNull())
        << "no rails: the keys go on";
    store->setEntries(library(12));
    spinFor(50);
    key(Qt::Key_Escape);
    EXPECT_EQ(stepsBack(), 1) << "no cursor: Escape is the window's";
    // Down puts the cursor on item 0 of rail 0 and Right moves it to item 1, hence `entries.at(1)`
    // below.
    key(Qt::Key_Down); // the first key: the first card of the first rail
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    EXPECT_EQ(store->selectedEntryID(), store->homeRails().first().entries.at(1).id);
    key(Qt::Key_Escape);
    EXPECT_EQ(stepsBack(), 1) << "Escape with the cursor is the page's";
    // Cleared so that the last Return has something to show: were the cursor still set, it would
    // select the title again.
    store->setSelectedEntryID(std::nullopt);
    key(Qt::Key_Return);
    EXPECT_EQ(store->selectedEntryID(), std::nullopt) << "Escape cleared the cursor";
}

TEST_F(ViewsTest, HomeBuildsItsRailsAsTheyComeIntoViewWithAScrollIndicator) {
    // Many genres make many rails, far below the fold of a window 800 high.
    QList<MediaEntry> entries = library(24);
    // Titles are dealt out in turn, so 24 titles over 8 genres make three of each: Drama gets the
    // titles at 0, 8 and 16.
    const QStringList genres{"Drama", "Mystery", "Comedy", "Western", "Horror", "Musical", "Noir", "Romance"};
    for (int i = 0; i < entries.size(); ++i)
        entries[i].genres = {genres[i % 8]};
    store->setEntries(entries);
    fileIn(QStringLiteral("Weekend"), {QStringLiteral("t7")}, true);
    QQuickItem* page = load("HomeView { }");
    ASSERT_TRUE(page);
    spinFor(100);
    const int rails = int(store->homeRails().size());
    ASSERT_GE(rails, 8);
    // The outer block of a rail exists from the start, which is why it can be found at any time.
    // Its content sits in a lazy section whose `item` is null until the section is built.
    auto built = [this](QQuickItem* block) {
        QQuickItem* lazy = find(QStringLiteral("lazySection"), block);
        return lazy && lazy->property("item").value<QQuickItem*>() != nullptr;
    };
    EXPECT_TRUE(built(find(QStringLiteral("rail-0"))));
    EXPECT_FALSE(built(find(QStringLiteral("rail-%1").arg(rails - 1)))) << "below the fold";
    EXPECT_FALSE(built(find(QStringLiteral("foldersBlock"))));
    // A title is counted once for every rail it appears in, which is the number of cards there
    // would be if all the rails were built.
    qsizetype cards = 0;
    for (const auto& rail : store->homeRails())
        cards += rail.entries.size();
    EXPECT_LT(all(QStringLiteral("cardArea")).size(), cards) << "the rails below are not built";

    // The scroll indicator is there while the page is taller than the window and shows while
    // it scrolls.
    QQuickItem* indicator = find(QStringLiteral("pageScrollBar"));
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isVisible());
    QQuickItem* scroller = find(QStringLiteral("homeScroller"));
    // The signal is given by its text, as the indicator is held as a plain item whose C++ type
    // does not have it. The spy has to be there before the wheel turns, or it would miss the
    // change.
    QSignalSpy shows(indicator, SIGNAL(activeChanged()));
    const double top = scroller->property("contentY").toDouble();
    QTest::mouseMove(window.get(), QPoint(640, 400));
    for (int step = 0; step < 5; ++step) {
        QWheelEvent wheel(QPointF(640, 400), window->mapToGlobal(QPointF(640, 400)), QPoint(0, -120),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // An event built by hand has no time of its own. Stamps from 1000 to 1800 in steps of 200
        // make these five separate turns of the wheel, one after another.
        wheel.setTimestamp(ulong(1000 + 200 * step));
        QCoreApplication::sendEvent(window.get(), &wheel);
        spinFor(20);
    }
    EXPECT_GT(scroller->property("contentY").toDouble(), top)
        << "the wheel scrolls the page, over the rails too";
    EXPECT_GE(shows.count(), 1) << "shows while scrolling";
    // Down at the bottom of the page, the last rail and the folders are built.
    scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
    // Moving the content does not build the rails on the spot; it takes some turns of the event
    // loop, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return built(find(QStringLiteral("rail-%1").arg(rails - 1))); }, 5000));
    EXPECT_TRUE(built(find(QStringLiteral("foldersBlock"))));
    // Built once, a rail stays built when it scrolls away again.
    scroller->setProperty("contentY", -90);
    spinFor(50);
    EXPECT_TRUE(built(find(QStringLiteral("rail-%1").arg(rails - 1))));
}

TEST_F(ViewsTest, HomeRailBuiltWithTheCursorOnItScrollsToTheCard) {
    QList<MediaEntry> entries = library(24);
    const QStringList genres{"Drama", "Mystery", "Comedy", "Western", "Horror", "Musical", "Noir", "Romance"};
    for (MediaEntry& e : entries)
        e.genres = genres; // long rails, all of them
    store->setEntries(entries);
    QQuickItem* page = load("HomeView { }");
    ASSERT_TRUE(page);
    spinFor(100);
    const int last = int(store->homeRails().size()) - 1;
    QQuickItem* block = find(QStringLiteral("rail-%1").arg(last));
    // The inner flickable is part of the lazy content, so its absence shows that the rail is still
    // unbuilt. The check is needed, as a rail already built would not test the late scroll.
    ASSERT_FALSE(find(QStringLiteral("railFlickable"), block)) << "not built yet";
    // The cursor stands on the eleventh card of a rail far below the part in view (the page was
    // scrolled away from it); Down takes it to the last rail, which is built on the way there.
    QJSValue cursor = qmlEngine(page)->newObject();
    cursor.setProperty("rail", last - 1);
    cursor.setProperty("item", 10);
    page->setProperty("cursor", QVariant::fromValue(cursor));
    key(Qt::Key_Down);
    // Filled in by the condition below as soon as the rail is built, and then used to follow its
    // scroll. A rail that missed the cursor while being built would stay at its start, far from
    // the 1000 asked for.
    QQuickItem* rail = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (rail = find(QStringLiteral("railFlickable"), block)) != nullptr; }, 5000));
    EXPECT_TRUE(spinUntil([&] { return rail->property("contentX").toDouble() > 1000; }, 5000))
        << rail->property("contentX").toDouble();
}

TEST_F(ViewsTest, SidebarAndSortMenuWriteTheStore) {
    store->setEntries(library(6));
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    // The sidebar comes after the browse view, so it lies on top and gets the clicks where the two
    // overlap. Both work on the one store, which is how a click in one reaches the other.
    QQuickItem* page =
        load("Item { BrowseView { anchors.fill: parent; filter: LibraryViews.filterOf(Library.All) }\n"
             "LibrarySidebar { height: parent.height } }");
    ASSERT_TRUE(page);
    click(find(QStringLiteral("rowArea"), find(QStringLiteral("row-Movies"))));
    EXPECT_EQ(store->browseFilter(), LibraryFilter(LibraryFilter::Kind::Movies));
    EXPECT_EQ(find(QStringLiteral("row-Movies"))->property("selected"), true);
    EXPECT_EQ(find(QStringLiteral("row-Everything"))->property("selected"), false);
    click(find(QStringLiteral("rowArea"), find(QStringLiteral("row-Wishlist"))));
    EXPECT_TRUE(store->showingWishlist());
    // The wishlist is not a filter: opening it clears the browse filter, so the two are not set
    // together.
    EXPECT_EQ(store->browseFilter(), std::nullopt);

    click(find(QStringLiteral("sortFace")));
    spinFor(300);
    // The menu's items are named by the number of their sort order. They are looked up after the
    // click, once the menu has had time to open.
    QQuickItem* year = find(QStringLiteral("sort-%1").arg(int(SortOrder::Year)));
    ASSERT_TRUE(year) << "the menu opened";
    click(year);
    EXPECT_EQ(store->sortOrder(), SortOrder::Year);
    EXPECT_EQ(find(QStringLiteral("sortLabel"))->property("text").toString(), "Year");
}

TEST_F(ViewsTest, SortMenuClosesOnAChoiceAndStaysUnderItsFace) {
    store->setEntries(library(6));
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    QQuickItem* page =
        load("BrowseView { anchors.fill: parent; filter: LibraryViews.filterOf(Library.All) }");
    ASSERT_TRUE(page);
    // A popup is an object but not an item, so it is searched for among the page's objects and not
    // among its items.
    QObject* menu = page->findChild<QObject*>(QStringLiteral("sortMenu"));
    ASSERT_TRUE(menu);
    QQuickItem* face = find(QStringLiteral("sortFace"));
    // Taken in scene coordinates, as the face and the open menu have different parents and their
    // own x values cannot be compared.
    auto rightEdge = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    const double faceRight = rightEdge(face);

    click(face);
    // `opened` turns true when the opening transition has ended, so the panel is measured in its
    // final place. For closing, the tests wait on `visible`, which turns false when the closing
    // transition has ended.
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 3000));
    auto* panel = menu->property("background").value<QQuickItem*>();
    ASSERT_TRUE(panel);
    const double menuRight = rightEdge(panel);
    EXPECT_NEAR(menuRight, faceRight, 1) << "right edges aligned";
    // A longer name widens the face to the left; the open menu keeps its place.
    const double faceWidth = face->width();
    // Set through the store and not by a click, since a choice in the menu would close it and
    // leave nothing to measure.
    store->setSortOrder(SortOrder::Size);
    spinFor(50);
    ASSERT_GT(face->width(), faceWidth);
    EXPECT_NEAR(rightEdge(face), faceRight, 0.5);
    EXPECT_NEAR(rightEdge(panel), menuRight, 0.5);

    // The order is Size at this point, so both choices are real changes. The menu is opened again
    // at the end of each round, which leaves it open for the click on the face after the loop.
    for (const SortOrder order : {SortOrder::Rating, SortOrder::Title}) {
        QQuickItem* item = find(QStringLiteral("sort-%1").arg(int(order)));
        ASSERT_TRUE(item);
        click(item);
        EXPECT_EQ(store->sortOrder(), order);
        EXPECT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 3000))
            << "a choice closes the menu";
        click(face);
        ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 3000));
    }
    // A click on the face of the open menu closes it.
    click(face);
    EXPECT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }, 3000));
}

TEST_F(ViewsTest, ScanBannerSpinnerShowsOnTheBannerDarkAndLight) {
    store->setPhase(LibraryPhase::scanning(3, QStringLiteral("Glass Orchard (2019).mkv")));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance()->setDark(dark);
        QQuickItem* page = load("ScanBanner { x: 20; y: 20; width: 700 }", QSize(740, 140));
        ASSERT_TRUE(page);
        QQuickItem* spinner = find(QStringLiteral("scanSpinner"));
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(shown(spinner));
        spinFor(200);
        const QImage shot = window->grabWindow();
        // Rounded outwards to whole pixels, so the thin strokes at the spinner's edge are inside
        // the area searched.
        const QRect area =
            spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toAlignedRect();
        ASSERT_GE(area.width(), 12);
        // Drawn in the ink colour: some of its pixels stand far from the banner's own colour.
        const QColor card = Theme::instance()->cardColor();
        // The distance is the sum of the differences in red, green and blue, from 0 to 765. On a
        // white banner a pixel of (100, 100, 100) gives 465 and passes, while a faint (200, 200,
        // 200) gives 165 and does not.
        int farthest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // The picture can have more pixels than the window has units. On a screen with a
                // ratio of 2, a window 740 wide gives a picture 1480 wide, and x 30 is read at
                // column 60.
                const QColor c =
                    shot.pixelColor(x * shot.width() / window->width(), y * shot.height() / window->height());
                farthest =
                    std::max(farthest, std::abs(c.red() - card.red()) + std::abs(c.green() - card.green()) +
                                           std::abs(c.blue() - card.blue()));
            }
        EXPECT_GT(farthest, 300);
    }
}

TEST_F(ViewsTest, LibraryMenusAreDrawnInTheColoursOfTheAppearance) {
    store->setEntries(library(3));
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance()->setDark(dark);
        // One page holds the owners of all three menus: the sort face, a title card and an episode
        // card. The same checks can then run over the three in one loop.
        QQuickItem* page = load(
            "Item { BrowseView { anchors.fill: parent; filter: LibraryViews.filterOf(Library.All) }\n"
            "Row { x: 40; y: 300\n" +
            cards("card") +
            " }\n"
            "EpisodeCard { objectName: \"episode\"; x: 300; y: 300; hasFile: true; filename: \"a.mkv\" } }");
        ASSERT_TRUE(page);
        QList<QObject*> menus;
        click(find(QStringLiteral("sortFace")));
        menus.append(page->findChild<QObject*>(QStringLiteral("sortMenu")));
        // A function written in QML takes and returns variants when called from C++, so the
        // position and the menu handed back are wrapped in them.
        QVariant made;
        QMetaObject::invokeMethod(find(QStringLiteral("cardt1")), "popupMenu", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, 10), Q_ARG(QVariant, 10));
        menus.append(made.value<QObject*>());
        QMetaObject::invokeMethod(find(QStringLiteral("episode")), "popupMenu", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, 10), Q_ARG(QVariant, 10));
        menus.append(made.value<QObject*>());
        for (QObject* menu : menus) {
            ASSERT_TRUE(menu);
            auto* background = menu->property("background").value<QQuickItem*>();
            ASSERT_TRUE(background);
            // The coloured panel may be nested in the background or be the background itself; the
            // colour is read from whichever it is.
            QQuickItem* panel = find(QStringLiteral("menuPanel"), background);
            EXPECT_EQ((panel ? panel : background)->property("color").value<QColor>(),
                      Theme::instance()->cardColor());
            // Its first item that shows, with the label of the shared menu item.
            QQuickItem* label = nullptr;
            for (int i = 0; i < menu->property("count").toInt(); ++i) {
                QQuickItem* item = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
                // Hidden items and separators are passed over, as they have no label in view. The
                // class is compared by name because its C++ type is private to Qt.
                if (item && item->isVisible() && item->inherits("QQuickMenuItem")) {
                    label = find(QStringLiteral("menuItemLabel"), item);
                    break;
                }
            }
            ASSERT_TRUE(label) << "an item of the shared menu";
            EXPECT_EQ(label->property("color").value<QColor>(), Theme::instance()->inkColor());
        }
    }
}

TEST_F(ViewsTest, FooterShowsTheTotalsOfTheSource) {
    store->setEntries(library(6));
    QQuickItem* page = load("LibraryFooter { width: 1000 }", QSize(1100, 200));
    ASSERT_TRUE(page);
    // The figure is the first child of its stat, so the number is read without its caption.
    auto value = [this](const char* stat) {
        return find(QString::fromLatin1(stat))->childItems().first()->property("text").toString();
    };
    // The six titles split into 2 shows and 4 movies.
    EXPECT_EQ(value("statShows"), "2");
    EXPECT_EQ(value("statMovies"), "4");
    EXPECT_EQ(value("statFiles"), "20");
    EXPECT_TRUE(shown(find(QStringLiteral("statOnDisk"))));
    EXPECT_FALSE(shown(find(QStringLiteral("statMissing"))));
    EXPECT_FALSE(shown(find(QStringLiteral("footerUpdated"))));
    store->setLibrarySource(LibrarySource::Plex); // a new source starts its phase afresh
    spinFor(50);                                  // and its reload, which fails without a server
    store->setPhase(LibraryPhase::finished(clock));
    spinFor(30);
    // A server source has no file figures to show; the time of the last update appears in the
    // footer in their place.
    EXPECT_FALSE(shown(find(QStringLiteral("statFiles"))));
    EXPECT_FALSE(shown(find(QStringLiteral("statOnDisk"))));
    EXPECT_TRUE(shown(find(QStringLiteral("footerUpdated"))));
}

TEST_F(ViewsTest, EpisodeCardShowsItsFactsAndMenu) {
    // Four cards for the four cases of the fact line: a file with its size, no file but an air
    // date, a file in parts, and nothing known at all. Months count from 0 in the script's Date,
    // so the air date is 14 March 2024.
    QQuickItem* page =
        load("Row { spacing: 20\n"
             "EpisodeCard { objectName: \"withFile\"; season: 1; number: 5; title: \"Lamps\"; hasFile: true; "
             "sizeBytes: 1340000000 }\n"
             "EpisodeCard { objectName: \"missing\"; season: 12; number: 3; title: \"Undertow\"; airDate: "
             "new Date(2024, 2, 14) }\n"
             "EpisodeCard { objectName: \"parts\"; season: 1; number: 100; title: \"Halves\"; hasFile: true; "
             "fileCount: 2 }\n"
             "EpisodeCard { objectName: \"bare\"; season: 2; number: 1; title: \"Bare\"; overview: \"\" } }",
             QSize(1400, 300));
    ASSERT_TRUE(page);
    auto text = [this](const char* card, const char* item) {
        return find(QString::fromLatin1(item), find(QString::fromLatin1(card)))->property("text").toString();
    };
    // The episode number is filled up to two digits and never cut: 5 becomes 05, while 100 keeps
    // its three.
    EXPECT_EQ(text("withFile", "numberChip"), QString::fromUtf8("1×05"));
    EXPECT_EQ(text("missing", "numberChip"), QString::fromUtf8("12×03"));
    EXPECT_EQ(text("parts", "numberChip"), QString::fromUtf8("1×100"));
    // Sizes are in decimal units: 1,340,000,000 bytes divided by 1,000,000,000 is 1.34.
    EXPECT_EQ(text("withFile", "episodeFact"), "1.34 GB");
    EXPECT_EQ(text("parts", "episodeFact"), "2 parts");
    // Only the presence of the date is checked, so the test does not depend on how it is written
    // out.
    EXPECT_FALSE(text("missing", "episodeFact").isEmpty());
    EXPECT_FALSE(shown(find(QStringLiteral("episodeFact"), find(QStringLiteral("bare")))));
    EXPECT_TRUE(shown(find(QStringLiteral("missingBadge"), find(QStringLiteral("missing")))));
    EXPECT_FALSE(shown(find(QStringLiteral("missingBadge"), find(QStringLiteral("withFile")))));
    // With an empty overview the help text falls back on the title.
    EXPECT_EQ(find(QStringLiteral("bare"))->property("helpText").toString(), "Bare");

    // The menu of a card with one file, in order.
    QQuickItem* withFile = find(QStringLiteral("withFile"));
    QVariant menu;
    QMetaObject::invokeMethod(withFile, "popupMenu", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, 10),
                              Q_ARG(QVariant, 10));
    spinFor(200);
    QStringList shownItems;
    for (const char* name : {"play", "addAnother", "reveal", "fileName", "watched"})
        if (shown(find(QString::fromLatin1(name)))) shownItems.append(QString::fromLatin1(name));
    EXPECT_EQ(shownItems, (QStringList{"play", "addAnother", "reveal", "fileName", "watched"}));
}

} // namespace
