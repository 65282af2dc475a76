/*
 * Puts four folders of known content into the store, shows their cards either alone or on Home,
 * and drives them with synthetic mouse and drag events. Effects are read back from two sides: from
 * properties and items of the card, and from the store, which shows what was really filed or
 * unpinned. Bindings and animations need the event loop, so checks after an input wait with
 * spinFor() or spinUntil(). A fixed clock makes the freshness words predictable. The screenshot
 * fixture at the end reuses the same folders and helpers to save pictures for viewing.
 */
#include "ViewSupport.h"

#include "browse/EntryDrag.h"
#include "browse/FolderShelf.h"

#include <QMimeData>
#include <QQmlContext>
#include <QQmlProperty>

// The folder cards of Home loaded from QML: their texts, the fan following the pointer, drops
// and the menu; and pictures of the cards on Home, at rest, hovered and as a drop target.
namespace {

// Tests call shelf() first and then a loader. Cards are looked up by folder name after that,
// because the loaders replace every item.
class FolderCardTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The lambda reads the fixture's clock through `this`, so it must be removed before the
        // fixture is gone; TearDown() does that first.
        FolderShelf::setClockForTesting([this] { return clock; });
        QList<MediaEntry> entries = library(12);
        // Newest first in the fan: t3 today, t2 three days ago, t1 a fortnight ago.
        entries[2].addedAt = clock.addSecs(-3600);
        // Index 1 is t2, as ids count from one. The dates are set against the same clock the cards
        // use, so "Today" and "Yesterday" do not depend on the day of the run.
        entries[1].addedAt = clock.addDays(-3);
        entries[0].addedAt = clock.addDays(-14);
        entries[3].addedAt = clock.addDays(-1);
        entries[4].addedAt = clock.addDays(-45);
        // With the title empty, the card has to fall back on the parsed title, which the Solo
        // folder then shows.
        entries[4].title.clear();
        entries[4].parsedTitle = QStringLiteral("ninefold.2019.1080p");
        store->setEntries(entries);
    }
    void TearDown() override {
        FolderShelf::setClockForTesting({});
        ViewTest::TearDown();
    }

    // Four pinned folders of 0, 1, 2 and 3 titles.
    void shelf() {
        fileIn(QStringLiteral("Bare"), {}, true, QStringLiteral("teal"));
        fileIn(QStringLiteral("Solo"), {QStringLiteral("t5")}, true, QStringLiteral("pink"));
        fileIn(QStringLiteral("Pair"), {QStringLiteral("t4"), QStringLiteral("t7")}, true,
               QStringLiteral("gold"));
        fileIn(QStringLiteral("Classics"), {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")},
               true, QStringLiteral("orange"));
    }
    // The card of the folder named so.
    QQuickItem* card(const QString& name) {
        for (QQuickItem* face : all(QStringLiteral("folderFace"))) {
            QQuickItem* c = face->parentItem();
            if (c && c->property("folderName").toString() == name) return c;
        }
        return nullptr;
    }
    QString text(QQuickItem* in, const char* name) {
        QQuickItem* item = find(QString::fromLatin1(name), in);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    QList<QQuickItem*> covers(QQuickItem* c) { return all(QStringLiteral("cover"), c); }
    // The position is a fraction of the card's size: on a card of 177 by 265.5 the defaults land
    // about 106 in from the left and 106 down. The second move, two pixels on, follows the entry
    // with a movement inside the card.
    void hover(QQuickItem* c, double fx = 0.6, double fy = 0.4) {
        const QPointF at = c->mapToScene(QPointF(c->width() * fx, c->height() * fy));
        QTest::mouseMove(window.get(), at.toPoint());
        spinFor(30);
        QTest::mouseMove(window.get(), (at + QPointF(2, 1)).toPoint());
    }
    QPoint middleOf(QQuickItem* c) {
        return c->mapToScene(QPointF(c->width() / 2, c->height() / 2)).toPoint();
    }
    // Events are sent straight to the window, which passes them to the item under the point, so no
    // real drag session is needed. The enter event has to precede the move. sendEvent() returns
    // after delivery, so events on the stack are fine, but `mime` stays the caller's and must live
    // until the drag is over.
    void dragOver(QQuickItem* c, QMimeData* mime) {
        QDragEnterEvent enter(middleOf(c), Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(middleOf(c), Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &move);
        spinFor(30);
    }
    // Drops without a look at the state in between; a test that checks the ring calls dragOver()
    // and sends the drop itself.
    void dropOn(QQuickItem* c, QMimeData* mime) {
        dragOver(c, mime);
        QDropEvent dropped(middleOf(c), Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &dropped);
        spinFor(50);
    }
    // The cards of one folder on their own, on the page colour.
    QQuickItem* loadCards() {
        return load("Rectangle { color: Theme.background\n"
                    "  Row { x: 40; y: 40; spacing: 24\n"
                    "    Repeater { model: FolderCardModel { }\n"
                    "      FolderShelfCard { width: 177 } } } }");
    }
    // Home scrolled down to its folders.
    QQuickItem* loadHome(QSize size) {
        QQuickItem* page =
            load("Rectangle { color: Theme.background\n HomeView { anchors.fill: parent } }", size);
        if (!page) return nullptr;
        QQuickItem* scroller = find(QStringLiteral("homeScroller"));
        QQuickItem* block = find(QStringLiteral("foldersBlock"));
        if (!scroller || !block) return page;
        // The largest scroll offset: content 1400 high in a view of 800 gives 600. Content shorter
        // than the view gives a negative number, which is raised to 0 below.
        const double bottom = scroller->property("contentHeight").toDouble() - scroller->height();
        // After the scroll the last card gets up to five seconds to appear. The outcome is not
        // reported here, so callers check the cards they need.
        scroller->setProperty("contentY", std::max(0.0, bottom));
        (void)spinUntil([&] { return card(QStringLiteral("Classics")) != nullptr; }, 5000);
        return page;
    }
};

// Freshness follows the newest title in the folder: Pair says "Yesterday" because of t4, although
// t7 is older. The title line also runs from newest to oldest, so Classics lists t3, t2, t1 and
// not the order of filing.
TEST_F(FolderCardTest, CardsShowTheirFolderFacts) {
    shelf();
    ASSERT_TRUE(loadCards());
    const struct {
        const char* folder;
        const char* freshness;
        const char* count;
        const char* titles;
        int covers;
        const char* accessible;
    } cases[] = {
        {"Bare", "Empty", "0", "Nothing here yet", 0, "Bare folder, 0 titles"},
        {"Solo", "Jan 15", "1", "ninefold.2019.1080p", 1, "Solo folder, 1 titles"},
        {"Pair", "Yesterday", "2", "Lantern Street, A Winter in Vell", 2, "Pair folder, 2 titles"},
        {"Classics", "Today", "3", "Harbour of Salt, The Quiet Meridian, Glass Orchard", 3,
         "Classics folder, 3 titles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        QQuickItem* folder = card(QString::fromLatin1(c.folder));
        ASSERT_TRUE(folder);
        EXPECT_EQ(text(folder, "freshness"), c.freshness);
        EXPECT_EQ(text(folder, "folderCount"), c.count);
        EXPECT_EQ(text(folder, "folderName"), c.folder);
        EXPECT_EQ(text(folder, "titleLine"), c.titles);
        EXPECT_EQ(covers(folder).size(), c.covers);
        // Accessible.name is an attached property, which QObject::property() does not resolve.
        // QQmlProperty can, given the context in which the name is known.
        EXPECT_EQ(
            QQmlProperty(folder, QStringLiteral("Accessible.name"), qmlContext(folder)).read().toString(),
            c.accessible);
        // One and a half times the width: 177 × 1.5.
        EXPECT_DOUBLE_EQ(folder->height(), 265.5);
    }
}

TEST_F(FolderCardTest, TheFanFollowsThePointerWithASpring) {
    shelf();
    ASSERT_TRUE(loadCards());
    QQuickItem* folder = card(QStringLiteral("Classics"));
    ASSERT_TRUE(folder);
    // True when all three covers stand where FolderShelf::fan() puts them for this state. Position
    // and rotation may be off by 0.01, as a spring only approaches its target; the stacking order
    // must match exactly. Covers are compared by index, so the tree has to list them in the order
    // of the fan.
    const auto placed = [&](bool hovered) {
        const QList<FolderShelf::Cover> fan = FolderShelf::fan(177, 3, hovered);
        const QList<QQuickItem*> items = covers(folder);
        if (items.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(items[i]->x() - fan[i].x) > 0.01 || std::abs(items[i]->y() - fan[i].y) > 0.01 ||
                std::abs(items[i]->rotation() - fan[i].rotation) > 0.01 || items[i]->z() != fan[i].z)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(placed(false));
    hover(folder);
    EXPECT_TRUE(folder->property("hovering").toBool());
    // Long enough for the spring to start and too short for it to arrive. A longer wait here would
    // make the next check fail.
    spinFor(40);
    EXPECT_FALSE(placed(true)) << "on its way, not there at once";
    EXPECT_TRUE(spinUntil([&] { return placed(true); }, 3000));
    // Outside every card, since the row starts at 40, 40.
    QTest::mouseMove(window.get(), QPoint(5, 5));
    EXPECT_TRUE(spinUntil([&] { return placed(false); }, 3000)) << "back at rest when the pointer leaves";
    EXPECT_FALSE(folder->property("hovering").toBool());
}

TEST_F(FolderCardTest, DropsFileTitlesAndShowTheRingWhileOver) {
    shelf();
    ASSERT_TRUE(loadCards());
    QQuickItem* folder = card(QStringLiteral("Pair"));
    QQuickItem* ring = find(QStringLiteral("dropRing"), folder);
    ASSERT_TRUE(folder && ring);
    EXPECT_FALSE(shown(ring));

    QMimeData ours;
    // Ids are separated by line breaks. t4 is already in the folder, so three dropped ids make 2 +
    // 2 = 4 titles, not 5.
    ours.setData(QString::fromLatin1(EntryDrag::mimeType), "t9\nt4\nt10");
    // The plain text names only t9, yet all three ids are filed, which shows that the card reads
    // its own type and not the text.
    ours.setText(QStringLiteral("t9"));
    dragOver(folder, &ours);
    EXPECT_TRUE(folder->property("dropTargeted").toBool());
    EXPECT_TRUE(spinUntil([&] { return ring->opacity() > 0.99; }, 2000));
    // Sent here rather than through dropOn(), so that the ring could be checked while the drag was
    // still over the card.
    QDropEvent dropped(middleOf(folder), Qt::CopyAction, &ours, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window.get(), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    // The flag is cleared while the drop is handled, so it needs no wait; the ring fades out after
    // it and does.
    EXPECT_FALSE(folder->property("dropTargeted").toBool());
    EXPECT_TRUE(spinUntil([&] { return folder->property("folderCount").toInt() == 4; }, 2000));
    EXPECT_EQ(store->members(LibraryTag{"Pair", "gold"}), (QSet<QString>{"t4", "t7", "t9", "t10"}));
    EXPECT_TRUE(spinUntil([&] { return !shown(ring); }, 2000));

    // Text from elsewhere: the card takes the drag, files nothing.
    QMimeData foreign;
    // Begins with the id of a title that exists, so a card that read ids out of plain text could
    // file it.
    foreign.setText(QStringLiteral("t11 and more"));
    // A copy, so that a change in the store could not alter both sides of the comparison.
    const TagStore before = store->tagStore();
    dropOn(folder, &foreign);
    EXPECT_EQ(store->tagStore().assignments, before.assignments);
    EXPECT_EQ(text(folder, "folderCount"), "4");
}

TEST_F(FolderCardTest, TheMenuOpensUnpinsAndDeletes) {
    shelf();
    ASSERT_TRUE(loadCards());
    QQuickItem* folder = card(QStringLiteral("Pair"));
    ASSERT_TRUE(folder);
    // Right-clicks the middle of the card and returns the menu that the card then reports as open,
    // or null if there is none.
    const auto menuOf = [&] {
        QTest::mouseClick(window.get(), Qt::RightButton, {}, middleOf(folder));
        spinFor(50);
        return folder->property("openMenu").value<QObject*>();
    };
    QObject* menu = menuOf();
    ASSERT_TRUE(menu);
    QStringList items;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // The menu's C++ class is private to Qt, so itemAt() is called by name and the items are
        // told apart by class name. Anything that is not a menu item is listed as a separator.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        items << (item && item->inherits("QQuickMenuItem") ? item->objectName()
                                                           : QStringLiteral("separator"));
    }
    EXPECT_EQ(items, (QStringList{"open", "edit", "separator", "removeFromHome", "deleteFolder"}));
    QMetaObject::invokeMethod(menu, "close");
    // An open popup could take the next click, so the test waits until the card reports no menu.
    ASSERT_TRUE(spinUntil([&] { return folder->property("openMenu").value<QObject*>() == nullptr; }, 2000));
    spinFor(50);

    // A click opens the folder's page.
    store->setSearchText(QStringLiteral("harb"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, middleOf(folder));
    spinFor(30);
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag(QStringLiteral("Pair")));
    EXPECT_TRUE(store->searchText().isEmpty());

    // "Remove from Home" unpins; the card goes, the folder stays.
    store->setBrowseFilter(std::nullopt);
    menu = menuOf();
    ASSERT_TRUE(menu);
    QObject* remove = menu->findChild<QObject*>(QStringLiteral("removeFromHome"));
    ASSERT_TRUE(remove);
    // Emits the item's signal directly, which runs its handler without having to aim the mouse at
    // the menu.
    QMetaObject::invokeMethod(remove, "triggered");
    // The card is looked up by name each time: once it has been removed, `folder` may point to a
    // deleted item.
    EXPECT_TRUE(spinUntil([&] { return card(QStringLiteral("Pair")) == nullptr; }, 2000));
    // All four folders are still there; only the pin is gone.
    EXPECT_EQ(store->tagStore().tags.size(), 4);
    EXPECT_FALSE(store->tagStore().pinned.contains(QStringLiteral("Pair")));
}

// Takes over the folders and helpers of its base. Its shoot() hides the one in ViewTest: it loads
// Home scrolled to the folders instead of a given piece of QML.
class FolderShelfScreens : public FolderCardTest {
protected:
    void shoot(const QString& name, const std::function<void()>& prepare) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const bool dark : {true, false}) {
                Theme::instance()->setDark(dark);
                // Each combination of size and theme gets a new page, so `prepare` runs again each
                // time and has to look its cards up itself.
                ASSERT_TRUE(loadHome(size));
                if (prepare) prepare();
                const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
                const QString file = QStringLiteral("%1-%2%3").arg(name, dark ? "dark" : "light", suffix);
                grab(file);
                // The shelf itself, three times as large, for the detail.
                if (size == QSize(1280, 800)) {
                    QQuickItem* first = card(QStringLiteral("Bare"));
                    QQuickItem* last = card(QStringLiteral("Classics"));
                    // The close-up is the last step of a round, so skipping it loses nothing but
                    // the close-up.
                    if (!first || !last) continue;
                    // The two outer cards of the row span the area. It is widened by 24 pixels on
                    // each side and rounded outwards, so that no edge is cut off.
                    const QRectF from = first->mapRectToScene(QRectF(0, 0, first->width(), first->height()));
                    const QRectF to = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
                    const QRect area = from.united(to).adjusted(-24, -24, 24, 24).toAlignedRect();
                    // grab() has already waited for the animations to settle, so this second
                    // picture shows the same state.
                    const QImage shot = window->grabWindow().copy(area);
                    shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .save(QStringLiteral(VANTILE_VIEWS_OUT "/%1-closeup.png").arg(file));
                }
            }
        }
    }
};

TEST_F(FolderShelfScreens, ShelfOnHome) {
    shelf();
    // The folders are filed once, as the store outlives the pages. Six calls to shoot() with four
    // combinations each give 24 pictures, plus 12 close-ups at the smaller size.
    shoot(QStringLiteral("shelf-rest"), {});
    for (const char* folder : {"Bare", "Solo", "Pair", "Classics"}) {
        shoot(QStringLiteral("shelf-hover-%1").arg(QString::fromLatin1(folder).toLower()), [this, folder] {
            QQuickItem* c = card(QString::fromLatin1(folder));
            // A fatal assertion in a lambda leaves only the lambda: the failure is recorded, but
            // the picture is still taken.
            ASSERT_TRUE(c);
            hover(c, 0.7, 0.35);
        });
    }
    // Every card as it looks while a drag is over it (one at a time in use).
    shoot(QStringLiteral("shelf-drop"), [this] {
        for (const char* folder : {"Bare", "Solo", "Pair", "Classics"}) {
            QQuickItem* c = card(QString::fromLatin1(folder));
            ASSERT_TRUE(c);
            // Set directly because a real drag is over one card at a time. The next loaded page
            // starts without it.
            c->setProperty("dropTargeted", true);
        }
    });
}

} // namespace
