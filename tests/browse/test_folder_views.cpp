/*
 * Checks the folder side of the window: sidebar rows, the row menu, the inline field, the editor,
 * the new folder sheet and the chips of a title. Actions go through view objects into the store,
 * and the models then follow the store from the event loop, so the row tests act, settle and
 * compare the rows as short strings. Folders are addressed by name, and the cases pin down what
 * counts as the same name, what gets trimmed and by whom. Several tables are cumulative: a case
 * starts from the folders the one before it left.
 */
#include "BrowseFixtures.h"

#include "browse/BrowseCells.h"
#include "browse/FolderViews.h"
#include "library/Persistence.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace BrowseFixtures;

namespace {

class FolderViewsTest : public StoreFixture {
protected:
    std::unique_ptr<FolderViews> views;

    void SetUp() override {
        forgetFolders();
        StoreFixture::SetUp();
        store->setEntries(
            {film("f1", "Glass Orchard"), film("f2", "Copper Tide"), series("s1", "Harbour of Salt", 2)});
        views = std::make_unique<FolderViews>(store.get());
    }
    void TearDown() override {
        // The views go before the store they point to, and the file goes last, so that a save made
        // during the teardown is removed as well.
        views.reset();
        StoreFixture::TearDown();
        forgetFolders();
    }
    // Folders made here are saved; none reach the next test's store.
    static void forgetFolders() {
        QFile::remove(Persistence::supportDirectory() + QLatin1Char('/') + Persistence::tagsFile);
    }

    // The rows as the sidebar shows them: "name count" with "*" when selected, "^" when pinned.
    static QStringList shown(const QAbstractItemModel& model) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex i = model.index(r, 0);
            QString line = i.data(FolderRowModel::NameRole).toString() + QLatin1Char(' ') +
                           QString::number(i.data(FolderRowModel::CountRole).toInt());
            if (i.data(FolderRowModel::SelectedRole).toBool()) line += QLatin1Char('*');
            if (i.data(FolderRowModel::PinnedRole).toBool()) line += QLatin1Char('^');
            out.append(line);
        }
        return out;
    }
    // Names in the store's order of creation, which differs from the rows' order by name.
    QStringList names() const {
        QStringList out;
        for (const LibraryTag& t : store->tagStore().tags)
            out.append(t.name);
        return out;
    }
    // The models take up store changes from the event loop; without this pass a check could see
    // the old rows.
    static void settle() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(FolderViewsTest, RowsAreByNameWithCountsOfTheLibrarysTitlesAndTheSelection) {
    FolderRowModel& rows = *views->rows();
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Mixed letter case tells the order by name from one by character code, which would put Banana
    // before apple.
    for (const char* name : {"cherry", "Banana", "apple"})
        store->createTag(QString::fromLatin1(name));
    settle();
    EXPECT_EQ(shown(rows), (QStringList{"apple 0", "Banana 0", "cherry 0"}));

    // Filed titles count; a filing whose title left the library does not.
    fileIn(QStringLiteral("Dune"), {"f1", "s1", "gone"}, true, QStringLiteral("teal"));
    settle();
    // Three ids are filed in Dune but gone is not in the library, so the count is 2; once s1
    // leaves as well, its filing no longer counts and 1 is left.
    EXPECT_EQ(shown(rows), (QStringList{"apple 0", "Banana 0", "cherry 0", "Dune 2^"}));
    store->setEntries({film("f1", "Glass Orchard")});
    settle();
    EXPECT_EQ(shown(rows).last(), QStringLiteral("Dune 1^"));

    // Only a folder filter of the row's own name selects it.
    const struct {
        const char* what;
        // No filter means Home, where no row is selected. The match needs the folder kind as well
        // as the exact name, so neither a genre called Banana nor a folder filter for banana marks
        // the row.
        std::optional<LibraryFilter> filter;
        QStringList expected;
    } cases[] = {
        {"Home", std::nullopt, {"apple 0", "Banana 0", "cherry 0", "Dune 1^"}},
        {"its folder", LibraryFilter::tag("Banana"), {"apple 0", "Banana 0*", "cherry 0", "Dune 1^"}},
        {"a genre of its name",
         LibraryFilter::genre("Banana"),
         {"apple 0", "Banana 0", "cherry 0", "Dune 1^"}},
        {"another letter case", LibraryFilter::tag("banana"), {"apple 0", "Banana 0", "cherry 0", "Dune 1^"}},
        {"another folder", LibraryFilter::tag("Dune"), {"apple 0", "Banana 0", "cherry 0", "Dune 1*^"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->setBrowseFilter(c.filter);
        settle();
        EXPECT_EQ(shown(rows), c.expected);
    }
}

TEST_F(FolderViewsTest, ARowChangesByInsertsRemovesAndItsOwnRoles) {
    FolderRowModel& rows = *views->rows();
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    store->createTag(QStringLiteral("Noir"));
    store->createTag(QStringLiteral("Later"));
    settle();
    // The spies are attached after the first two folders have settled, so they see only what Heist
    // and the pin do.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    store->createTag(QStringLiteral("Heist"));
    settle();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0) << "Heist sorts first";
    views->togglePinned(QStringLiteral("Noir"));
    settle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{FolderRowModel::PinnedRole});
    EXPECT_EQ(resets.count(), 0);
}

// Opening a folder clears the title page, the search and the wishlist before it shows the
// folder, so the window never shows a page in between.
TEST_F(FolderViewsTest, OpeningAFolderWritesTheFourFieldsInOrder) {
    store->createTag(QStringLiteral("Noir"));
    // The three fields are filled first, so that clearing each one is a real change and sends its
    // signal.
    store->setSelectedEntryID(QStringLiteral("f1"));
    store->setSearchText(QStringLiteral("glass"));
    store->setShowingWishlist(true);
    QStringList order;
    const struct {
        void (LibraryStore::*signal)();
        const char* name;
    } fields[] = {{&LibraryStore::selectedEntryIDChanged, "selectedEntryID"},
                  {&LibraryStore::searchTextChanged, "searchText"},
                  {&LibraryStore::showingWishlistChanged, "showingWishlist"},
                  {&LibraryStore::browseFilterChanged, "browseFilter"}};
    for (const auto& f : fields)
        QObject::connect(store.get(), f.signal, store.get(), [&order, name = f.name] { order.append(name); });

    views->open(QStringLiteral("Noir"));
    EXPECT_EQ(order, (QStringList{"selectedEntryID", "searchText", "showingWishlist", "browseFilter"}));
    EXPECT_FALSE(store->selectedEntryID());
    EXPECT_TRUE(store->searchText().isEmpty());
    EXPECT_FALSE(store->showingWishlist());
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag(QStringLiteral("Noir")));
}

TEST_F(FolderViewsTest, TheRowMenuPinsAndDeletesTheFolderAsStored) {
    fileIn(QStringLiteral("Noir"), {"f1"}, false, QStringLiteral("red"));
    // Opened first so that the delete below removes the folder being shown; the filter must then
    // be cleared, as it would name a folder that no longer exists.
    views->open(QStringLiteral("Noir"));
    EXPECT_FALSE(views->isPinned(QStringLiteral("Noir")));
    views->togglePinned(QStringLiteral("Noir"));
    EXPECT_TRUE(views->isPinned(QStringLiteral("Noir")));
    views->togglePinned(QStringLiteral("Noir"));
    EXPECT_FALSE(views->isPinned(QStringLiteral("Noir")));

    views->deleteFolder(QStringLiteral("Noir"));
    EXPECT_TRUE(store->tagStore().tags.isEmpty());
    EXPECT_FALSE(store->tagStore().assignments.contains(QStringLiteral("f1")));
    EXPECT_FALSE(store->browseFilter()) << "back to Home";
}

TEST_F(FolderViewsTest, TheInlineFieldHandsTheDraftToTheStoreUntrimmed) {
    // The drafts run against one store: Classics is made first, trimmed of blanks and tab, then
    // the empty and blank drafts make nothing and classics counts as the same name, so only Heist
    // adds a second folder.
    const struct {
        const char* draft;
        QStringList folders;
    } cases[] = {
        {"  Classics \t", {"Classics"}},  {"", {"Classics"}},
        {" \n ", {"Classics"}},           {"classics", {"Classics"}},
        {"Heist", {"Classics", "Heist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        views->createFromDraft(QString::fromUtf8(c.draft));
        EXPECT_EQ(names(), c.folders);
    }
}

// Each pick and each flip reaches the folder under its name as the store holds it now, so a
// colour chosen a moment ago does not make the next step miss it.
TEST_F(FolderViewsTest, TheEditorActsOnTheFolderAsStoredNow) {
    store->createTag(QStringLiteral("Noir"));
    store->createTag(QStringLiteral("Later"));
    FolderEditing editing(store.get());
    QSignalSpy changed(&editing, &FolderEditing::folderChanged);
    editing.setFolderName(QStringLiteral("Noir"));
    EXPECT_TRUE(editing.exists());
    EXPECT_EQ(editing.colorID(), QStringLiteral("orange"));

    // The second pick must find the folder although the first has already changed its stored
    // colour. With the name set before, that makes at least three change signals.
    editing.recolor(QStringLiteral("red"));
    editing.recolor(QStringLiteral("green"));
    EXPECT_EQ(editing.colorID(), QStringLiteral("green"));
    EXPECT_GE(changed.count(), 3);

    // The switch flips the pin; on again puts the folder at the end of the Home order.
    const struct {
        // Traced through the pin list: Noir; then Noir, Later; switching Noir off leaves Later;
        // switching it on appends it, giving Later, Noir. Unpinning therefore forgets the old
        // place.
        const char* step;
        QStringList pinned;
    } steps[] = {
        {"on", {"Noir"}},
        {"Later on elsewhere", {"Noir", "Later"}},
        {"off", {"Later"}},
        {"on again", {"Later", "Noir"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // This step goes past the editor, straight to the store, to show that the editor's own
        // state follows from the stored pins. The lookup can be dereferenced because Later was
        // created above.
        if (QByteArray(s.step).startsWith("Later"))
            store->togglePinned(*FolderRules::current(*store, QStringLiteral("Later")));
        else
            editing.togglePinned();
        EXPECT_EQ(store->tagStore().pinned, s.pinned);
        EXPECT_EQ(editing.pinned(), s.pinned.contains(QStringLiteral("Noir")));
    }

    // A new name after a new colour keeps both.
    EXPECT_TRUE(editing.save(QStringLiteral(" Neo-noir ")));
    // The renamed folder stays first in the list and second among the pins, with the blanks around
    // the new name trimmed.
    EXPECT_EQ(store->tagStore().tags.at(0),
              (LibraryTag{QStringLiteral("Neo-noir"), QStringLiteral("green")}));
    EXPECT_EQ(store->tagStore().pinned, (QStringList{"Later", "Neo-noir"}));
}

TEST_F(FolderViewsTest, ARenameToAnotherFoldersNameKeepsTheEditorOpenWithAWarning) {
    store->createFolder(QStringLiteral("Noir"), std::nullopt, QStringLiteral("f1"));
    store->createTag(QStringLiteral("Later"));
    FolderEditing editing(store.get());
    editing.setFolderName(QStringLiteral("Later"));
    QSignalSpy warned(&editing, &FolderEditing::warningChanged);

    const struct {
        const char* typed;
        // What save returns: true lets the editor close, false keeps it open with a warning. Names
        // are trimmed before they are compared, and letter case is ignored against other folders,
        // so noir is refused. The folder's own name in another case is no clash, so LATER is
        // written; it comes last because it changes the name being edited.
        bool closes;
        QStringList folders;
    } cases[] = {
        {"noir", false, {"Noir", "Later"}},    // another folder's, in other letters
        {" Noir\n", false, {"Noir", "Later"}}, // the store's trimming first
        {"", true, {"Noir", "Later"}},         // blank: a plain close
        {"  \t", true, {"Noir", "Later"}},     // blank
        {"Later", true, {"Noir", "Later"}},    // unchanged: nothing written
        {"LATER", true, {"Noir", "LATER"}},    // its own name in other letters is a rename
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(editing.save(QString::fromUtf8(c.typed)), c.closes);
        EXPECT_EQ(names(), c.folders);
        EXPECT_EQ(editing.warning().isEmpty(), c.closes);
        if (!c.closes) {
            EXPECT_EQ(editing.warning(), QStringLiteral("Another folder already has that name."));
            editing.clearWarning();
        }
    }
    EXPECT_GE(warned.count(), 2);
    EXPECT_EQ(store->tagStore().assignments.value(QStringLiteral("f1")),
              QSet<QString>{QStringLiteral("Noir")});

    // The folder gone (deleted elsewhere): Save just closes.
    FolderEditing gone(store.get());
    gone.setFolderName(QStringLiteral("Nowhere"));
    EXPECT_FALSE(gone.exists());
    // True although Noir is taken: with no folder to rename, the clash does not matter.
    EXPECT_TRUE(gone.save(QStringLiteral("Noir")));
    EXPECT_TRUE(gone.warning().isEmpty());
}

// The button wants something besides spaces and tabs; the store then trims white space and new
// lines, so a name of line breaks closes the sheet and makes nothing.
TEST_F(FolderViewsTest, TheNewFolderSheetSplitsTheTrimmingWithTheStore) {
    const struct {
        const char* name;
        // Also what createFolder returns, so true does not promise a folder: a lone line break
        // passes, is trimmed to nothing by the store and leaves the list empty, and noir passes
        // but meets the Noir that exists.
        bool canCreate;
        QStringList folders;
    } cases[] = {
        {"", false, {}},       {"   ", false, {}},           {" \t ", false, {}},      {"\n", true, {}},
        {" \r\n\t", true, {}}, {"  Noir  ", true, {"Noir"}}, {"noir", true, {"Noir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(FolderViews::canCreate(name), c.canCreate);
        EXPECT_EQ(views->createFolder(name, QStringLiteral("red"), QStringLiteral("f2")), c.canCreate);
        EXPECT_EQ(names(), c.folders);
    }
    EXPECT_EQ(store->tagStore().tags.at(0).colorID, QStringLiteral("red"));
    EXPECT_EQ(store->tagStore().pinned, QStringList{QStringLiteral("Noir")});
    // Both named requests passed f2. It is still filed, so the second one, for noir, did not take
    // it out again.
    EXPECT_EQ(store->tagStore().assignments.value(QStringLiteral("f2")),
              QSet<QString>{QStringLiteral("Noir")});
}

TEST_F(FolderViewsTest, TheNewFolderExplanationNamesTheRequestingTitle) {
    MediaEntry unmatched = film("u1", "");
    unmatched.parsedTitle = QStringLiteral("heat 1995");
    store->setEntries({film("f1", "Heat"), unmatched});
    // Used when there is no title to name, whether the id is empty or belongs to nothing in the
    // library.
    const QString general = QStringLiteral(
        "A card on Home with its covers. Drag covers onto it, or use Add to Folder on any title.");
    const struct {
        const char* entryID;
        QString expected;
    } cases[] = {
        {"f1",
         QStringLiteral("\u201CHeat\u201D goes in first. Drag more covers onto the folder, or use Add to "
                        "Folder on any title.")},
        {"u1",
         QStringLiteral("\u201Cheat 1995\u201D goes in first. Drag more covers onto the folder, or use Add "
                        "to Folder on any title.")},
        {"gone", general},
        {"", general},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entryID);
        EXPECT_EQ(views->explanation(QString::fromLatin1(c.entryID)), c.expected);
    }

    // The sheet reads the request's title.
    QSignalSpy requests(views.get(), &FolderViews::newFolderRequestChanged);
    store->requestNewFolder(QStringLiteral("f1"));
    // Read with no settle: the request is visible as soon as the store has it. A request without a
    // title replaces it with an empty id, which is the second of the two signals.
    EXPECT_EQ(views->requestedEntryID(), QStringLiteral("f1"));
    store->requestNewFolder();
    EXPECT_TRUE(views->requestedEntryID().isEmpty());
    EXPECT_EQ(requests.count(), 2);
}

TEST_F(FolderViewsTest, ChipsFollowTheTitlesFoldersByName) {
    FolderChipModel chips(store.get());
    QAbstractItemModelTester tester(&chips, QAbstractItemModelTester::FailureReportingMode::Fatal);
    chips.setEntryID(QStringLiteral("f1"));
    EXPECT_EQ(chips.count(), 0);
    // The tags are made as later, Noir, Art and filed as Noir, later, Art, so neither order
    // matches the expected Art, later, Noir. Each new name is distinct, so the returned value can
    // be dereferenced.
    const LibraryTag later = *store->createTag(QStringLiteral("later"));
    const LibraryTag noir = *store->createTag(QStringLiteral("Noir"));
    const LibraryTag art = *store->createTag(QStringLiteral("Art"));
    auto chipNames = [&] {
        QStringList out;
        for (int r = 0; r < chips.rowCount(); ++r)
            out.append(chips.index(r).data(FolderChipModel::NameRole).toString());
        return out;
    };

    QSignalSpy inserted(&chips, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&chips, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&chips, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&chips, &QAbstractItemModel::modelReset);
    // Three filings with one settle may arrive as one insert or several, hence the loose check on
    // the insert count below.
    for (const LibraryTag& t : {noir, later, art})
        store->toggleTag(t, store->entries().at(0));
    settle();
    EXPECT_EQ(chipNames(), (QStringList{"Art", "later", "Noir"})) << "by name, not in filing order";
    // Toggling a folder the title is already in takes the title out: exactly one row goes.
    store->toggleTag(later, store->entries().at(0));
    settle();
    EXPECT_EQ(chipNames(), (QStringList{"Art", "Noir"}));
    EXPECT_EQ(removed.count(), 1);
    store->recolor(noir, QStringLiteral("gold"));
    settle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(chips.index(1).data(FolderChipModel::ColorIDRole).toString(), QStringLiteral("gold"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(inserted.count(), 1);

    // Another title's chips are its own.
    chips.setEntryID(QStringLiteral("f2"));
    EXPECT_EQ(chips.count(), 0);
}

// The Home card counts like its sidebar row: filings of titles that left do not count.
TEST_F(FolderViewsTest, TheHomeCardCountsOnlyTheLibrarysTitles) {
    fileIn(QStringLiteral("Dune"), {"f1", "gone", "also gone"}, true);
    FolderCardModel cards(store.get());
    ASSERT_EQ(cards.rowCount(), 1);
    EXPECT_EQ(cards.index(0).data(CardRoles::FolderCount).toInt(), 1);
    // refresh recounts at once, where the other row tests wait for the event loop.
    views->rows()->refresh();
    EXPECT_EQ(views->rows()->index(0).data(FolderRowModel::CountRole).toInt(), 1);
}
