/*
 * Checks how a page of browse cells is built and kept up to date: first the pure function that
 * puts pinned folders in place of their titles, then two list models that follow a store. The
 * model tests write to the store, let the event loop run so that the rows catch up, and compare
 * rows, roles and signals. Some role values are read straight after a write, before the rows
 * follow, so where a test waits is part of what it checks. Model testers stay attached and stop
 * the run at a broken row or index rule.
 */
#include "../store/RandomChanges.h"
#include "BrowseFixtures.h"

#include "browse/BrowseCells.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace BrowseFixtures;

namespace {

QStringList ids(const QList<BrowseCell>& cells) {
    QStringList out;
    for (const BrowseCell& c : cells)
        out.append(c.id());
    return out;
}

// Each name serves as id and as title, so a case can list the expected cells by the names it put
// in.
QList<MediaEntry> titles(const QStringList& names) {
    QList<MediaEntry> out;
    for (const QString& n : names)
        out.append(film(n, n));
    return out;
}

} // namespace

TEST(BrowseCellTest, PinnedFoldersStandForTheirTitlesOnlyOnTheEverythingPage) {
    // Folder A stands for t2, B for nothing and C for t1 and t3. With t1, t2, t3 visible and A and
    // B pinned, t2 drops out, leaving t1 and t3; the folders then go in after the first remaining
    // title, giving t1, A, B, t3. An empty folder such as B still gets its cell.
    const QHash<QString, QSet<QString>> filed{{"A", {"t2"}}, {"B", {}}, {"C", {"t1", "t3"}}};
    const auto members = [&](const LibraryTag& tag) { return filed.value(tag.name); };
    const LibraryFilter all(LibraryFilter::Kind::All), movies(LibraryFilter::Kind::Movies);
    const LibraryTag a{"A", "blue"}, b{"B", "red"}, c{"C", "green"};
    const struct {
        const char* what;
        QStringList visible;
        LibraryFilter page;
        QList<LibraryTag> pinned;
        // The id of a title that must keep its own tile although a pinned folder holds it; an id
        // that is not among the visible titles changes nothing.
        std::optional<QString> inFlight;
        QStringList cells;
    } cases[] = {
        {"no folders", {"t1", "t2", "t3"}, all, {}, std::nullopt, {"t1", "t2", "t3"}},
        {"folders after the first title",
         {"t1", "t2", "t3"},
         all,
         {a, b},
         std::nullopt,
         {"t1", "folder:A", "folder:B", "t3"}},
        {"only folders", {}, all, {a, b}, std::nullopt, {"folder:A", "folder:B"}},
        {"every title filed", {"t1", "t3"}, all, {c, a}, std::nullopt, {"folder:C", "folder:A"}},
        {"the title in flight keeps its tile",
         {"t1", "t2", "t3"},
         all,
         {a},
         QString("t2"),
         {"t1", "folder:A", "t2", "t3"}},
        {"another title in flight", {"t1", "t2", "t3"}, all, {a}, QString("t9"), {"t1", "folder:A", "t3"}},
        {"other pages keep their titles",
         {"t1", "t2", "t3"},
         movies,
         {a, b},
         std::nullopt,
         {"t1", "t2", "t3"}},
        {"a folder named like a title", {"folder:A"}, all, {b}, std::nullopt, {"folder:A", "folder:B"}},
    };
    for (const auto& k : cases) {
        const QList<BrowseCell> cells =
            BrowseCell::cells(titles(k.visible), k.page, k.pinned, members, k.inFlight);
        EXPECT_EQ(ids(cells), k.cells) << k.what;
        // entryIndex counts in the visible titles, not in the cells: in the second case t3 is cell
        // 3 but entry 2, because t2 is gone and two folders came in.
        for (const BrowseCell& cell : cells) {
            if (!cell.entry) continue;
            EXPECT_EQ(k.visible.value(cell.entryIndex), cell.entry->id) << k.what;
        }
    }
}

class BrowseCellModelTest : public StoreFixture {};

TEST_F(BrowseCellModelTest, FollowsTheStoreWithSmallChangesAndOpensCells) {
    store->setEntries(
        {film("a", "Alder"), film("b", "Birch"), series("c", "Cedar", 2), film("d", "Dogwood")});
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    BrowseCellModel model(store.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setFilterValue(QVariant::fromValue(LibraryFilter(LibraryFilter::Kind::All)));
    EXPECT_EQ(model.count(), 4);
    EXPECT_EQ(model.titleCount(), 4);

    // Pinning a folder of two titles: one folder cell in their place, no reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    fileIn("Trees", {"b", "c"}, true);
    // The rows are rebuilt from the event loop, not inside the store's setter, so they are read
    // only after a short spin.
    spinFor(10);
    QStringList cells;
    for (int i = 0; i < model.count(); ++i)
        cells.append(model.cellID(i));
    EXPECT_EQ(cells, (QStringList{"a", "folder:Trees", "d"}));
    EXPECT_EQ(model.titleCount(), 4) << "the header counts the titles the folder stands for";
    EXPECT_TRUE(model.isFolder(1));

    // A new sort order moves rows rather than resetting.
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    store->setSortOrder(SortOrder::RecentlyAdded);
    QList<MediaEntry> entries = store->entries();
    // Dogwood, at index 3, gets a new added date. The edit is made in a local copy and reaches the
    // store through setEntries, which is what the model follows.
    entries[3].addedAt = clock.addDays(-1);
    store->setEntries(entries);
    spinFor(10);
    EXPECT_EQ(model.cellID(0), "d");
    EXPECT_GE(moves.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // Return on a title opens it; on a folder, the folder's page.
    model.open(0);
    EXPECT_EQ(store->selectedEntryID(), QString("d"));
    store->setSearchText("x");
    // cells still holds the order from before the sort, yet its index 1 is right: a folder follows
    // the first title, so the rows are now d, folder:Trees, a.
    model.open(int(cells.indexOf("folder:Trees")));
    EXPECT_EQ(store->selectedEntryID(), std::nullopt);
    EXPECT_EQ(store->searchText(), "");
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag("Trees"));
    model.open(99); // out of range: nothing
    model.prefetchFrom(0, 24);
    model.prefetchFrom(-1, 24);
}

TEST_F(BrowseCellModelTest, FollowsRandomLibraryChangesWithFewResets) {
    QRandomGenerator random(5);
    QList<MediaEntry> list;
    for (int i = 0; i < 60; ++i) {
        // Sixty titles draw from forty names, so some names must repeat while the ids stay unique;
        // that gives a sort by name ties to handle.
        MediaEntry e = film(QStringLiteral("m%1").arg(i), QStringLiteral("Title %1").arg(random.bounded(40)));
        e.addedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addDays(i);
        e.rating = random.bounded(10.0);
        list.append(e);
    }
    store->setEntries(list);
    BrowseCellModel model(store.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (int step = 0; step < 200; ++step) {
        // New titles get ids with the prefix n and the step number, which cannot clash with m0 to
        // m59.
        makeRandomChange(*store, random, step, [](int step) {
            return film(QStringLiteral("n%1").arg(step), QStringLiteral("New %1").arg(step));
        });
        QCoreApplication::processEvents();
        QStringList cells;
        for (int i = 0; i < model.count(); ++i)
            cells.append(model.cellID(i));
        QStringList visible;
        for (const MediaEntry& e : store->visibleEntries())
            visible.append(e.id);
        // Rows and visible entries must agree one for one. The assertion stops the test on a
        // mismatch, so the loop below can use a row number as an index into visibleEntries.
        ASSERT_EQ(cells, visible) << step;
        for (int i = 0; i < model.count(); ++i)
            ASSERT_EQ(model.data(model.index(i), CardRoles::Title).toString(),
                      store->visibleEntries().at(i).displayTitle())
                << step;
    }
    // Only the changes of sort order reorder everything.
    EXPECT_LT(resets.count(), 60);
}

TEST_F(BrowseCellModelTest, CellsCarryTheCardFactsOfTheirTitleOrFolder) {
    store->setEntries({film("a", "Alder", "2001"), film("b", "Birch"), series("c", "Cedar", 2)});
    fileIn("Trees", {"b", "c"}, true, "orange");
    BrowseCellModel model(store.get());
    model.setFilterValue(QVariant::fromValue(LibraryFilter(LibraryFilter::Kind::All)));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.count(), 2);
    // Two rows, one of each kind: finding the folder's row gives the title's as 1 - folder without
    // relying on their order.
    const int folder = model.isFolder(0) ? 0 : 1;
    const int title = 1 - folder;
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(title, CardRoles::Title), "Alder");
    EXPECT_EQ(at(title, CardRoles::Year), "2001");
    EXPECT_EQ(at(folder, CardRoles::FolderName), "Trees");
    EXPECT_EQ(at(folder, CardRoles::FolderCount), 2);
    const TagColor orange = TagPalette::color("orange");
    EXPECT_NEAR(at(folder, CardRoles::FolderColor).value<QColor>().redF(), orange.red, 0.01);
    // The other kind's roles answer at rest, so that every delegate gets a value of its type.
    EXPECT_EQ(at(folder, CardRoles::Title), "");
    EXPECT_EQ(at(folder, CardRoles::TagColors).toList().size(), 0);
    EXPECT_EQ(at(title, CardRoles::FolderName), "");
    EXPECT_EQ(at(title, CardRoles::FolderPosters).toStringList().size(), 0);

    // Filing another title in the folder: its count and posters follow, and only folder and
    // folder-colour roles are touched.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // One write files Alder and unpins the folder. The count read right after it is already 3,
    // while the folder's row stays until the event loop runs; only then do a, b and c get rows of
    // their own.
    TagStore tags = store->tagStore();
    tags.assignments["a"].insert("Trees");
    tags.pinned.clear();
    store->setTagStore(tags);
    EXPECT_EQ(at(folder, CardRoles::FolderCount), 3);
    // Roles are gathered over all the signals, as the title's row and the folder's row may report
    // separately; argument 2 of dataChanged is its role list.
    QSet<int> roles;
    for (const QList<QVariant>& args : changes)
        for (const int r : args.at(2).value<QList<int>>())
            roles.insert(r);
    EXPECT_EQ(roles, (QSet<int>{CardRoles::TagColors, CardRoles::FolderName, CardRoles::FolderColor,
                                CardRoles::FolderCount, CardRoles::FolderPosters, CardRoles::FolderTitles,
                                CardRoles::FolderNewest}));
    spinFor(10);
    EXPECT_EQ(model.count(), 3) << "unpinned, the folder gives way to its titles";
}

TEST_F(BrowseCellModelTest, FolderModelListsThePinnedFoldersWithTheirFacts) {
    store->setEntries({film("a", "Alder"), film("b", "Birch")});
    FolderCardModel model(store.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.count(), 0);
    fileIn("Trees", {"a", "b"}, true);
    fileIn("Loose", {"a"}, false);
    spinFor(10);
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.data(model.index(0), CardRoles::FolderName), "Trees");
    EXPECT_EQ(model.data(model.index(0), CardRoles::FolderCount), 2);
    EXPECT_EQ(model.roleNames().value(CardRoles::FolderPosters), "folderPosters");
}

TEST_F(BrowseCellModelTest, FolderCardsNameTheirNewestTitles) {
    const auto added = [](MediaEntry e, int daysAgo) {
        e.addedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).addDays(-daysAgo);
        return e;
    };
    // An empty title makes the display fall back to the parsed name. One day before 1 March 2026
    // is 28 February, the newest date in the folder.
    MediaEntry unmatched = added(film("d", "", "1999"), 1);
    unmatched.parsedTitle = "dogwood 1999";
    store->setEntries({added(film("a", "Alder"), 9), added(film("b", "Birch"), 3),
                       added(film("c", "Cedar"), 5), unmatched, added(film("e", "Elm"), 7)});
    // By age in days the order is d 1, b 3, c 5, e 7, a 9, so Elm and Alder fall outside the three
    // names shown.
    fileIn("Trees", {"a", "b", "c", "d", "e"}, true);
    fileIn("Bare", {}, true);
    FolderCardModel model(store.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.roleNames().value(CardRoles::FolderTitles), "folderTitles");
    EXPECT_EQ(model.roleNames().value(CardRoles::FolderNewest), "folderNewest");
    const struct {
        int row;
        QString titles;
        QDateTime newest;
    } cases[] = {
        // The three added last, newest first; an unmatched title by its parsed name.
        {0, "dogwood 1999, Birch, Cedar", QDateTime(QDate(2026, 2, 28), QTime(12, 0), Qt::UTC)},
        {1, "", QDateTime()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model.data(model.index(c.row), CardRoles::FolderTitles).toString(), c.titles) << c.row;
        EXPECT_EQ(model.data(model.index(c.row), CardRoles::FolderNewest).toDateTime(), c.newest) << c.row;
    }

    // A title added later leads both.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QList<MediaEntry> entries = store->entries();
    // Fir, added on day 0, goes to the front and pushes Cedar out of the three. The model is read
    // with no spin in between, so the facts must follow the store at once.
    entries.append(added(film("f", "Fir"), 0));
    store->setEntries(entries);
    TagStore tags = store->tagStore();
    tags.assignments["f"].insert("Trees");
    store->setTagStore(tags);
    EXPECT_FALSE(changes.isEmpty());
    EXPECT_EQ(model.data(model.index(0), CardRoles::FolderTitles).toString(), "Fir, dogwood 1999, Birch");
}
