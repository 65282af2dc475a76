/*
 * Runs a LibraryStore through folder edits over five titles read from disk, and checks what it
 * then holds in memory and what reaches the tags document. A folder is a LibraryTag, while pins
 * and the titles filed in it sit beside it under its name, so a rename or a delete has to touch
 * three places. Tests edit through the store, flush its saves and read the document back, or
 * reopen the store and compare. The last test calls the rename on a bare TagStore, with no store
 * or disk involved.
 */
#include "StoreTestSupport.h"
#include "store/LibraryFolders.h"

namespace {

class FoldersTest : public StoreTest {
protected:
    // Held by pointer so that a test can destroy the store and start another over the same files.
    std::unique_ptr<LibraryStore> store;

    void SetUp() override {
        StoreTest::SetUp();
        LibraryDocument d;
        for (int i = 1; i <= 5; ++i)
            d.entries.append(
                movie(QStringLiteral("movie:%1").arg(i), QDateTime(QDate(2024, 1, i), QTime(0, 0), Qt::UTC)));
        // The library document has to be on disk before started(), since the tests expect the new
        // store to hold these five titles.
        putJson(Persistence::libraryFile, d);
        store = started();
    }

    // Counts from 1 to match the ids: title(1) is entries().at(0), which is movie:1 as long as the
    // store keeps the order of the document. It is a reference, so use it at once and don't keep
    // it across a change of the list.
    const MediaEntry& title(int n) const { return store->entries().at(n - 1); }
    static QString id(int n) { return QStringLiteral("movie:%1").arg(n); }

    // Flushes first, because an edit may still be waiting to be saved. When there is no saved
    // document the result is an empty TagStore, so a check for content fails there instead of
    // crashing.
    TagStore onDisk() {
        store->flushSaves();
        return saved<TagStore>(Persistence::tagsFile).value_or(TagStore());
    }
    QStringList names() const {
        QStringList out;
        for (const LibraryTag& t : store->tagStore().tags)
            out.append(t.name);
        return out;
    }
};

} // namespace

TEST_F(FoldersTest, CreatingTrimsReusesCaseInsensitivelyAndCyclesColours) {
    EXPECT_FALSE(store->createTag(QStringLiteral("  \n ")));
    const LibraryTag noir = *store->createTag(QStringLiteral("  Noir\n"));
    EXPECT_EQ(noir, (LibraryTag{QStringLiteral("Noir"), QStringLiteral("orange")}));
    EXPECT_EQ(onDisk().tags, QList<LibraryTag>{noir});

    // With the document gone, any write by the next call would bring it back. That makes its
    // absence after the flush proof that reusing a folder saves nothing.
    QDir().remove(file(Persistence::tagsFile));
    EXPECT_EQ(*store->createTag(QStringLiteral(" NOIR ")), noir); // the stored one, nothing written
    store->flushSaves();
    EXPECT_FALSE(QFile::exists(file(Persistence::tagsFile)));

    QStringList colours;
    // The colour follows from how many folders exist. Noir took orange as the first, F2 gets red
    // as the second, F8 gets gold as the eighth, and F9 starts the cycle of eight again with
    // orange.
    for (int i = 2; i <= 9; ++i)
        colours.append(store->createTag(QStringLiteral("F%1").arg(i))->colorID);
    EXPECT_EQ(colours, (QStringList{"red", "pink", "purple", "blue", "teal", "green", "gold", "orange"}));
    EXPECT_TRUE(store->tagStore().pinned.isEmpty());
}

TEST_F(FoldersTest, CreateFolderRecoloursPinsAndFilesAnExistingOne) {
    store->createTag(QStringLiteral("Noir"));
    // The name matches the stored folder without regard to case, so no second one is made. The
    // stored spelling "Noir" stays, while the colour goes from orange to teal and title 2 is
    // filed.
    const auto folder = store->createFolder(QStringLiteral("noir"), QStringLiteral("teal"), id(2));
    EXPECT_EQ(folder, (LibraryTag{QStringLiteral("Noir"), QStringLiteral("teal")}));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Noir")});
    const TagStore disk = onDisk();
    EXPECT_EQ(disk.pinned, QStringList{QStringLiteral("Noir")});
    EXPECT_EQ(disk.assignments.value(id(2)), QSet<QString>{QStringLiteral("Noir")});
    // An id that names no title is not filed.
    store->createFolder(QStringLiteral("Noir"), std::nullopt, QStringLiteral("movie:none"));
    EXPECT_FALSE(store->tagStore().assignments.contains(QStringLiteral("movie:none")));
    // Noir was pinned by the first createFolder, and asking for it again must not list it twice.
    EXPECT_EQ(store->tagStore().pinned, QStringList{QStringLiteral("Noir")});
}

TEST_F(FoldersTest, DroppingACoverOnAnotherMakesTheNextFreeFolder) {
    store->createTag(QStringLiteral("Folder"));
    store->createTag(QStringLiteral("Folder 2"));
    // "Folder" and "Folder 2" are taken, so the number goes up to 3. The new folder is the third,
    // which createTag would have coloured pink, but makeFolder gives it blue.
    store->makeFolder(id(3), id(1));
    const LibraryTag made = store->tagStore().tags.last();
    EXPECT_EQ(made, (LibraryTag{QStringLiteral("Folder 3"), QStringLiteral("blue")}));
    EXPECT_EQ(store->members(made), (QSet<QString>{id(1), id(3)}));
    EXPECT_EQ(onDisk().pinned, QStringList{QStringLiteral("Folder 3")});
}

// "folder" differs from the default name only in case and is still empty, so the drop uses it
// instead of making "Folder 2". It keeps its spelling, and its colour turns from the orange of a
// first folder to blue.
TEST_F(FoldersTest, DroppingWithALowerCaseFolderFilesIntoIt) {
    store->createTag(QStringLiteral("folder"));
    store->makeFolder(id(1), id(2));
    EXPECT_EQ(names(), QStringList{QStringLiteral("folder")});
    EXPECT_EQ(store->tagStore().tags.at(0).colorID, QStringLiteral("blue"));
    EXPECT_EQ(store->members(store->tagStore().tags.at(0)), (QSet<QString>{id(1), id(2)}));
}

TEST_F(FoldersTest, FilingAndUnfilingKeepsNoEmptySets) {
    const LibraryTag noir = *store->createTag(QStringLiteral("Noir"));
    store->toggleTag(noir, title(1));
    EXPECT_EQ(store->tags(title(1)), QList<LibraryTag>{noir});
    store->toggleTag(noir, title(1));
    // Taking the last folder off a title must remove the title's key too. An empty set left behind
    // would still satisfy contains().
    EXPECT_FALSE(store->tagStore().assignments.contains(id(1)));
}

TEST_F(FoldersTest, RenameMovesPinsAndTitlesAndKeepsTheColour) {
    // A copy from the moment of creation, so it goes on saying red after the store's folder has
    // changed colour.
    const LibraryTag noir = *store->createFolder(QStringLiteral("Noir"), QStringLiteral("red"), id(1));
    store->createFolder(QStringLiteral("Later"), std::nullopt, std::nullopt);
    EXPECT_FALSE(store->rename(noir, QStringLiteral("   ")));
    EXPECT_FALSE(store->rename(noir, QStringLiteral("Noir")));
    EXPECT_EQ(names(), (QStringList{"Noir", "Later"}));

    // The colour in the argument is wrong on purpose: the folder is found by name alone. The
    // rename below passes the old red copy and must keep the stored teal, not bring red back.
    store->recolor(LibraryTag{QStringLiteral("Noir"), QStringLiteral("stale")}, QStringLiteral("teal"));
    EXPECT_TRUE(store->rename(noir, QStringLiteral(" Neo-noir ")));
    const TagStore disk = onDisk();
    EXPECT_EQ(disk.tags.at(0), (LibraryTag{QStringLiteral("Neo-noir"), QStringLiteral("teal")}));
    // The new name takes the old one's place in the list, so Neo-noir stays ahead of Later among
    // both the folders and the pins.
    EXPECT_EQ(disk.pinned, (QStringList{"Neo-noir", "Later"}));
    EXPECT_EQ(disk.assignments.value(id(1)), QSet<QString>{QStringLiteral("Neo-noir")});
    // A changed letter case of its own name is a rename.
    EXPECT_TRUE(store->rename(LibraryTag{QStringLiteral("Neo-noir"), {}}, QStringLiteral("NEO-NOIR")));
    EXPECT_FALSE(store->rename(LibraryTag{QStringLiteral("Gone"), {}}, QStringLiteral("Back")));
    EXPECT_EQ(names(), (QStringList{"NEO-NOIR", "Later"}));
}

// Two folders of one name would share their titles and pins, and deleting one would unfile both.
TEST_F(FoldersTest, RenameToAnotherFoldersNameIsRefused) {
    const LibraryTag noir = *store->createFolder(QStringLiteral("Noir"), std::nullopt, id(1));
    const LibraryTag later = *store->createFolder(QStringLiteral("Later"), std::nullopt, id(2));
    store->flushSaves();
    // Comparing the raw bytes catches even a change that would leave the parsed folders equal.
    const QByteArray before = readFile(file(Persistence::tagsFile));

    EXPECT_FALSE(store->rename(later, QStringLiteral("noir")));
    EXPECT_FALSE(store->rename(later, QStringLiteral(" NOIR\n")));
    EXPECT_EQ(names(), (QStringList{"Noir", "Later"}));
    EXPECT_EQ(store->tagStore().assignments.value(id(2)), QSet<QString>{QStringLiteral("Later")});
    store->flushSaves();
    EXPECT_EQ(readFile(file(Persistence::tagsFile)), before);

    // Had the refused renames merged the two names, deleting Noir would have unfiled title 2 as
    // well.
    store->deleteTag(noir);
    EXPECT_EQ(store->tagStore().assignments.value(id(2)), QSet<QString>{QStringLiteral("Later")});
}

TEST_F(FoldersTest, DeleteCascadesAndLeavesTheBrowsePage) {
    const LibraryTag noir = *store->createFolder(QStringLiteral("Noir"), std::nullopt, id(1));
    const LibraryTag later = *store->createFolder(QStringLiteral("Later"), std::nullopt, id(1));
    // Title 1 is now in both folders and title 2 in Noir alone. After the delete, title 1 must
    // keep Later, while title 2 must lose its key altogether.
    store->toggleTag(noir, title(2));
    store->setBrowseFilter(LibraryFilter::tag(QStringLiteral("Noir")));

    store->deleteTag(LibraryTag{QStringLiteral("Noir"), QStringLiteral("whatever")});
    EXPECT_EQ(store->tagStore().tags, QList<LibraryTag>{later});
    EXPECT_EQ(store->tagStore().pinned, QStringList{QStringLiteral("Later")});
    EXPECT_EQ(store->tagStore().assignments.value(id(1)), QSet<QString>{QStringLiteral("Later")});
    EXPECT_FALSE(store->tagStore().assignments.contains(id(2)));
    // The page being browsed was that of the deleted folder, so the filter has to go with it, or
    // it would name a folder that no longer exists.
    EXPECT_FALSE(store->browseFilter());

    // Another folder's page stays.
    store->setBrowseFilter(LibraryFilter::tag(QStringLiteral("Later")));
    store->deleteTag(LibraryTag{QStringLiteral("Gone"), {}});
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag(QStringLiteral("Later")));
}

TEST_F(FoldersTest, QueriesSortAndPreview) {
    const LibraryTag b = *store->createTag(QStringLiteral("beta"));
    const LibraryTag a = *store->createTag(QStringLiteral("Alpha"));
    EXPECT_EQ(store->allTags(), (QList<LibraryTag>{a, b}));
    store->togglePinned(b);
    store->togglePinned(a);
    // Pins keep the order in which they were made, beta before Alpha, whereas allTags() sorts by
    // name.
    EXPECT_EQ(store->pinnedTags(), (QList<LibraryTag>{b, a}));
    store->togglePinned(b);
    EXPECT_EQ(store->pinnedTags(), QList<LibraryTag>{a});

    EXPECT_TRUE(store->folderPreview(a, 3).isEmpty());
    for (int i = 1; i <= 5; ++i)
        store->toggleTag(a, title(i));
    QStringList preview;
    for (const MediaEntry& e : store->folderPreview(a, 3))
        preview.append(e.id);
    // Title n is dated January n, so the newest three of the five come first: 5, 4, 3.
    EXPECT_EQ(preview, (QStringList{id(5), id(4), id(3)}));
}

TEST_F(FoldersTest, NewFolderRequestsAreFreshEachTime) {
    store->requestNewFolder(id(1));
    // A copy, so its id can still be compared once the second request has replaced it in the
    // store.
    const auto first = store->newFolderRequest();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entryID, id(1));
    store->requestNewFolder();
    EXPECT_NE(store->newFolderRequest()->id, first->id);
    EXPECT_FALSE(store->newFolderRequest()->entryID);
    store->setNewFolderRequest(std::nullopt);
    EXPECT_FALSE(store->newFolderRequest());
}

TEST_F(FoldersTest, SampleFolderSkipsBoxedArrivals) {
    // Title 1 has no value in the last field and counts as still boxed, so it is passed over.
    // Title 2 has one and is filed, followed by 3 and 4.
    store->setArrivals({LibraryStore::Arrival{id(1), QStringLiteral("1"), clock, std::nullopt},
                        LibraryStore::Arrival{id(2), QStringLiteral("2"), clock, clock}});
    store->seedFolderForTesting();
    const TagStore disk = onDisk();
    ASSERT_EQ(disk.tags, (QList<LibraryTag>{LibraryTag{QStringLiteral("Classics"), QStringLiteral("blue")}}));
    EXPECT_EQ(disk.pinned, QStringList{QStringLiteral("Classics")});
    QStringList filed = disk.assignments.keys();
    // Sorted so that the check doesn't rest on the order in which the container hands out its
    // keys.
    filed.sort();
    EXPECT_EQ(filed, (QStringList{id(2), id(3), id(4)}));
}

// Every folder change is on disk for the next start, whoever asked for it.
TEST_F(FoldersTest, EveryChangeOutlivesTheStore) {
    const LibraryTag noir = *store->createFolder(QStringLiteral("Noir"), std::nullopt, id(1));
    const LibraryTag later = *store->createFolder(QStringLiteral("Later"), std::nullopt, std::nullopt);
    // The order of the rows matters, as each toggle depends on the state left before it. Title 1
    // starts out filed, so toggling it unfiles it, and Later starts out pinned, so its first
    // toggle unpins it. The lambdas capture the store pointer by reference and therefore act on
    // the store reopened by the previous round.
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"filing", [&] { store->toggleTag(noir, title(2)); }},
        {"unfiling", [&] { store->toggleTag(noir, title(1)); }},
        {"unpinning", [&] { store->togglePinned(later); }},
        {"pinning", [&] { store->togglePinned(later); }},
        {"deleting", [&] { store->deleteTag(noir); }},
    };
    for (const auto& c : changes) {
        c.make();
        // Copied before the store is destroyed, then compared with what the next store reads back.
        const TagStore expected = store->tagStore();
        store->flushSaves();
        store.reset();
        store = started();
        EXPECT_EQ(store->tagStore().tags, expected.tags) << c.change;
        EXPECT_EQ(store->tagStore().assignments, expected.assignments) << c.change;
        EXPECT_EQ(store->tagStore().pinned, expected.pinned) << c.change;
    }
}

// The folder edits on a folders document alone: a rename moves the name everywhere or, refused,
// leaves the document as it was.
TEST(LibraryFoldersTest, RenameMovesTheNameEverywhereOrChangesNothing) {
    TagStore base;
    base.tags = {{"Noir", "red"}, {"Later", "blue"}};
    base.pinned = {"Noir"};
    // m2 is in both folders, which shows that a rename swaps one name in a set and leaves the
    // other alone.
    base.assignments = {{"m1", {"Noir"}}, {"m2", {"Noir", "Later"}}};
    const struct {
        QString from, to;
        bool renamed;
    } cases[] = {
        {"Noir", " Neo-noir\n", true}, {"Noir", "NOIR", true},  {"Noir", "later", false},
        {"Noir", "  ", false},         {"Noir", "Noir", false}, {"Gone", "Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + " -> " + c.to).toStdString());
        TagStore tags = base;
        EXPECT_EQ(LibraryFolders::rename(tags, c.from, c.to), c.renamed);
        // " Neo-noir\n" is stored as "Neo-noir". A refused case must still find Noir everywhere,
        // also when the name asked for was Gone.
        const QString name = c.renamed ? c.to.trimmed() : QStringLiteral("Noir");
        EXPECT_EQ(tags.tags, (QList<LibraryTag>{{name, "red"}, {"Later", "blue"}}));
        EXPECT_EQ(tags.pinned, QStringList{name});
        EXPECT_EQ(tags.assignments.value("m1"), QSet<QString>{name});
        EXPECT_EQ(tags.assignments.value("m2"), (QSet<QString>{name, "Later"}));
        EXPECT_EQ(LibraryFolders::members(tags, name), (QSet<QString>{"m1", "m2"}));
    }
}
