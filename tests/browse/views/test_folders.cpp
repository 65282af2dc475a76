/*
 * Loads folder views into a window, works them with clicks, keys and direct calls, then checks
 * both what is on screen and what the store holds. The fixture clears the saved folders before and
 * after each test and fills the store with four entries. Tests usually file titles with fileIn,
 * load a QML snippet, look items up by object name and act on them. Bindings, popups and delegates
 * settle in the event loop, so the steps that follow an action first spin it for a while. Within a
 * test the store's state carries over from one step to the next, so the order of steps matters.
 */
#include "ViewSupport.h"

#include "browse/FolderViews.h"
#include "library/Persistence.h"

#include <QQmlProperty>
#include <QQuickItem>

// The folder views loaded from QML and driven by keys and clicks: the sidebar's folders, the
// folder menu, the chips, the editor and the new-folder sheet.
namespace {

class FolderViewsOnScreenTest : public ViewTest {
protected:
    // Folders made here are saved; none reach the next test's store.
    static void forgetFolders() {
        QFile::remove(Persistence::supportDirectory() + QLatin1Char('/') + Persistence::tagsFile);
    }
    void TearDown() override {
        // The base goes first, so a folder file written up to the end of its teardown is removed
        // too.
        ViewTest::TearDown();
        forgetFolders();
    }
    void SetUp() override {
        // Must come before the base set-up, so a file left by an interrupted run is gone by then.
        forgetFolders();
        ViewTest::SetUp();
        store->setEntries(library(4));
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        // A failed ASSERT leaves only this helper, not the calling test. A missing item is
        // reported here, and the test then goes on without the click.
        ASSERT_TRUE(item);
        // The mouse event takes window coordinates, so the item's centre is mapped to the scene
        // first.
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), button, {}, at.toPoint());
        spinFor(60);
    }
    void key(Qt::Key k) {
        QTest::keyClick(window.get(), k);
        spinFor(60);
    }
    void type(const QString& text) {
        // Each character is sent as one Latin-1 key, so this suits only text within Latin-1. The
        // keys go to the focused item, so callers must see to the focus first.
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
        spinFor(30);
    }
    // Names in the order allTags gives them, which is by name and not the order in which the
    // folders were made.
    QStringList names() const {
        QStringList out;
        for (const LibraryTag& t : store->allTags())
            out.append(t.name);
        return out;
    }
    // The visible items of a menu, as "text [symbol]" lines and "---" for a divider.
    static QStringList itemsOf(QObject* menu) {
        // Reads the menu through its QML interface, count and itemAt, because it is held as a
        // plain QObject. An item that is hidden or can't be fetched is left out, so the result
        // matches what a user would see.
        QStringList out;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            // Starts as null so that a failed itemAt call is skipped below instead of leaving a
            // stray pointer.
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (!item || !item->isVisible()) continue;
            if (item->inherits("QQuickMenuSeparator")) {
                out.append(QStringLiteral("---"));
                continue;
            }
            QString line = item->property("text").toString();
            const QString symbol = item->property("symbol").toString();
            // The symbol is appended only when there is one: "Later" with the symbol "circle"
            // becomes "Later [circle]", while "New Folder…" stays bare.
            if (!symbol.isEmpty()) line += QStringLiteral(" [%1]").arg(symbol);
            out.append(line);
        }
        return out;
    }
    QString text(const QString& name, QQuickItem* from = nullptr) const {
        QQuickItem* item = find(name, from);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
};

} // namespace

TEST_F(FolderViewsOnScreenTest, TheAssignmentMenuListsFoldersByNameWithADividerOnlyWhenThereAreAny) {
    // The root item exposes the menu as a property, which lets the test reach it without an object
    // name.
    const QByteArray qml = "Item { property var menu: assignment\n"
                           "  TagAssignmentMenu { id: assignment; entryID: \"t1\" } }";
    const struct {
        const char* what;
        std::function<void()> prepare;
        QStringList items;
    } cases[] = {
        {"no folder", [] {}, {"New Folder…"}},
        {"two folders, one holding the title",
         [this] {
             fileIn(QStringLiteral("noir"), {QStringLiteral("t1")}, false);
             fileIn(QStringLiteral("Later"), {QStringLiteral("t2")}, false);
         },
         {"Later [circle]", "noir [checkmark.circle.fill]", "---", "New Folder…"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Prepared before the page is loaded, so the menu is built with the folders already in
        // place.
        c.prepare();
        QQuickItem* page = load(qml);
        ASSERT_TRUE(page);
        QObject* menu = page->property("menu").value<QObject*>();
        ASSERT_TRUE(menu);
        QMetaObject::invokeMethod(menu, "open");
        spinFor(100);
        EXPECT_EQ(itemsOf(menu), c.items);
    }

    // Choosing a folder files the title; "New Folder…" asks for a sheet for it, fresh each time.
    QObject* menu = qobject_cast<QQuickItem*>(root.get())->property("menu").value<QObject*>();
    // The menu still open is the one from the last case, whose items are Later, noir, divider, New
    // Folder…; index 0 is therefore Later.
    QQuickItem* later = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, later), Q_ARG(int, 0));
    click(later);
    // t1 was already in noir, so choosing Later must add to its folders and not replace them.
    EXPECT_EQ(store->tagStore().assignments.value(QStringLiteral("t1")), (QSet<QString>{"noir", "Later"}));
    // Starts as a null id, so the first round checks that the request has a real one. The second
    // round compares with the first round's id and so checks that it is new.
    QUuid first;
    for (int round = 0; round < 2; ++round) {
        QMetaObject::invokeMethod(menu, "open");
        spinFor(100);
        click(find(QStringLiteral("newFolder")));
        ASSERT_TRUE(store->newFolderRequest());
        EXPECT_EQ(store->newFolderRequest()->entryID, QStringLiteral("t1"));
        EXPECT_NE(store->newFolderRequest()->id, first);
        first = store->newFolderRequest()->id;
        // Cleared so that the next round's request can't be mistaken for this one.
        store->setNewFolderRequest(std::nullopt);
    }
}

// The card menu's "Add to Folder" is the same menu, for the card's title.
TEST_F(FolderViewsOnScreenTest, TheCardMenuFilesThroughTheAssignmentMenu) {
    fileIn(QStringLiteral("Noir"), {QStringLiteral("t2")}, false);
    QQuickItem* page =
        load("Item { property var menu: cardMenu\n EntryMenu { id: cardMenu; entryID: \"t2\" } }");
    ASSERT_TRUE(page);
    QObject* cardMenu = page->property("menu").value<QObject*>();
    ASSERT_TRUE(cardMenu);
    QObject* folders = cardMenu->findChild<QObject*>(QStringLiteral("addToFolder"));
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->property("title").toString(), QStringLiteral("Add to Folder"));
    QMetaObject::invokeMethod(cardMenu, "open");
    spinFor(100);
    // The submenu is opened only after its parent has been, as it would be by hand.
    QMetaObject::invokeMethod(folders, "open");
    spinFor(100);
    EXPECT_EQ(itemsOf(folders), (QStringList{"Noir [checkmark.circle.fill]", "---", "New Folder…"}));
}

TEST_F(FolderViewsOnScreenTest, TheChipsButtonReadsAddTagUntilTheTitleIsFiled) {
    QQuickItem* page = load("Item { TagChips { entryID: \"t1\" } }");
    ASSERT_TRUE(page);
    EXPECT_EQ(text(QStringLiteral("folderMenuLabel")), QStringLiteral("Add tag"));
    EXPECT_TRUE(all(QStringLiteral("folderChip")).isEmpty());

    fileIn(QStringLiteral("Sunday"), {QStringLiteral("t1")}, false, QStringLiteral("teal"));
    fileIn(QStringLiteral("art house"), {QStringLiteral("t1")}, false);
    // Holds only t2, so it must not give t1 a chip, yet it must be listed in the menu below.
    fileIn(QStringLiteral("Elsewhere"), {QStringLiteral("t2")}, false);
    spinFor(400);
    EXPECT_EQ(text(QStringLiteral("folderMenuLabel")), QStringLiteral("Edit"));
    QStringList chips;
    for (QQuickItem* chip : all(QStringLiteral("chipLabel")))
        chips.append(chip->property("text").toString());
    // Order by name ignores case: "art house" comes before "Sunday", where a plain character
    // comparison would put the capital first.
    EXPECT_EQ(chips, (QStringList{"art house", "Sunday"}));
    QList<QColor> dots;
    for (QQuickItem* dot : all(QStringLiteral("chipDot")))
        dots.append(dot->property("color").value<QColor>());
    // The dots follow the order of the chips. "art house" was filed without a colour and shows
    // blue; "Sunday" was given teal.
    EXPECT_EQ(dots, (QList<QColor>{FolderViews::color(QStringLiteral("blue")),
                                   FolderViews::color(QStringLiteral("teal"))}));

    // The button opens the same menu; unfiling the last folder brings "Add tag" back.
    click(find(QStringLiteral("folderMenuButton")));
    QObject* menu = find(QStringLiteral("tagChips"))->property("openMenu").value<QObject*>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(itemsOf(menu), (QStringList{"art house [checkmark.circle.fill]", "Elsewhere [circle]",
                                          "Sunday [checkmark.circle.fill]", "---", "New Folder…"}));
    QMetaObject::invokeMethod(menu, "close");
    // createTag on a name already in use gives back that folder, so toggling it takes the first
    // entry, t1, out of it. Elsewhere stays, but it doesn't hold t1 and so doesn't count for the
    // label.
    for (const char* name : {"art house", "Sunday"})
        store->toggleTag(*store->createTag(QString::fromUtf8(name)), store->entries().at(0));
    spinFor(400);
    EXPECT_EQ(text(QStringLiteral("folderMenuLabel")), QStringLiteral("Add tag"));
}

TEST_F(FolderViewsOnScreenTest, TheInlineFieldCommitsOnReturnAndDropsTheDraftOnEscape) {
    QQuickItem* page = load("Rectangle { color: Theme.background\n TagSidebarSection { width: 200 } }");
    ASSERT_TRUE(page);
    QQuickItem* field = find(QStringLiteral("folderNameField"));
    ASSERT_TRUE(field);
    EXPECT_FALSE(shown(field));
    EXPECT_TRUE(shown(find(QStringLiteral("foldersHint"))));

    // The rows run in order on one store, and folders is the whole list after each. Blanks round "
    // Classics  " are trimmed, Escape adds nothing, an empty name adds nothing, "classics" matches
    // the existing Classics despite its case, and the last row adds a second folder.
    const struct {
        const char* typed;
        Qt::Key key;
        QStringList folders;
    } cases[] = {
        {"  Classics  ", Qt::Key_Return, {"Classics"}},
        {"Heist", Qt::Key_Escape, {"Classics"}},
        {"", Qt::Key_Return, {"Classics"}},
        {"classics", Qt::Key_Enter, {"Classics"}},
        {"Heist", Qt::Key_Return, {"Classics", "Heist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Escape ? " Escape" : " Return"));
        click(find(QStringLiteral("newFolderButton")));
        ASSERT_TRUE(shown(field));
        // In the third row this also shows that "Heist", dropped by Escape in the row before,
        // hasn't come back.
        EXPECT_TRUE(field->property("text").toString().isEmpty()) << "opens empty";
        // The hint gives way to the open field even in the first row, where there are no folders
        // yet.
        EXPECT_FALSE(shown(find(QStringLiteral("foldersHint"))));
        click(field);
        type(QString::fromLatin1(c.typed));
        key(c.key);
        EXPECT_FALSE(shown(field));
        EXPECT_EQ(names(), c.folders);
    }
    spinFor(100);
    EXPECT_FALSE(shown(find(QStringLiteral("foldersHint"))));
    EXPECT_EQ(all(QStringLiteral("folderName")).size(), 2);
}

TEST_F(FolderViewsOnScreenTest, ARowOpensItsFolderAndItsMenuPinsEditsAndDeletes) {
    // The id "gone" is not among the library's four entries, so the row's count below is 2
    // although three ids are filed.
    fileIn(QStringLiteral("Noir"), {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("gone")},
           false, QStringLiteral("purple"));
    // A selected title and the wishlist are set beforehand so that the click on the row has
    // something to clear.
    store->setSelectedEntryID(QStringLiteral("t1"));
    store->setShowingWishlist(true);
    QQuickItem* page = load("Rectangle { color: Theme.background\n TagSidebarSection { width: 200 } }");
    ASSERT_TRUE(page);
    QQuickItem* row = find(QStringLiteral("folderRow-Noir"));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(QStringLiteral("folderCount"), row), QStringLiteral("2"));
    EXPECT_FALSE(row->property("selected").toBool());
    EXPECT_EQ(find(QStringLiteral("folderDot"), row)->property("color").value<QColor>(),
              FolderViews::color(QStringLiteral("purple")));
    EXPECT_EQ(row->property("color").value<QColor>().alpha(), 0) << "no fill until selected";

    click(find(QStringLiteral("folderRowArea"), row));
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag(QStringLiteral("Noir")));
    EXPECT_FALSE(store->selectedEntryID());
    EXPECT_FALSE(store->showingWishlist());
    spinFor(100);
    EXPECT_TRUE(row->property("selected").toBool());
    ASSERT_TRUE(find(QStringLiteral("folderName"), row));
    // Once selected, the name is drawn in the page's background colour, since the row now has a
    // fill behind it.
    EXPECT_EQ(find(QStringLiteral("folderName"), row)->property("color").value<QColor>(),
              Theme::instance()->backgroundColor());

    QObject* menu = row->findChild<QObject*>(QStringLiteral("folderRowMenu"));
    ASSERT_TRUE(menu);
    const QStringList unpinned{"Show on Home as Folder", "Rename or Recolour…", "Delete Folder"};
    click(find(QStringLiteral("folderRowArea"), row), Qt::RightButton);
    EXPECT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(itemsOf(menu), unpinned);
    click(find(QStringLiteral("togglePinned")));
    // The menu item changes the store itself; the menu is then opened again to see that its first
    // label has turned round.
    EXPECT_EQ(store->tagStore().pinned, QStringList{QStringLiteral("Noir")});
    spinFor(100);
    click(find(QStringLiteral("folderRowArea"), row), Qt::RightButton);
    ASSERT_FALSE(itemsOf(menu).isEmpty());
    EXPECT_EQ(itemsOf(menu).first(), QStringLiteral("Remove from Home"));

    // The editor opens on the folder; Delete removes it at once and the page goes Home.
    click(find(QStringLiteral("editFolder")));
    spinFor(300);
    QObject* editorPopup = page->findChild<QObject*>(QStringLiteral("tagEditor"));
    ASSERT_TRUE(editorPopup);
    EXPECT_TRUE(editorPopup->property("visible").toBool());
    EXPECT_EQ(text(QStringLiteral("nameField")), QStringLiteral("Noir"));
    ASSERT_TRUE(find(QStringLiteral("homeSwitch")));
    // The switch is on because the folder was pinned from the menu a few steps earlier.
    EXPECT_TRUE(find(QStringLiteral("homeSwitch"))->property("checked").toBool());
    click(find(QStringLiteral("deleteButton")));
    spinFor(300);
    EXPECT_TRUE(store->tagStore().tags.isEmpty());
    // The filter pointed at the deleted folder, so it has to go with it; an empty filter is what
    // Home has.
    EXPECT_FALSE(store->browseFilter());
    EXPECT_FALSE(editorPopup->property("visible").toBool());
    EXPECT_TRUE(shown(find(QStringLiteral("foldersHint"))));
}

TEST_F(FolderViewsOnScreenTest, TheEditorKeepsARefusedNameOpenWithAWarning) {
    fileIn(QStringLiteral("Noir"), {QStringLiteral("t1")}, false, QStringLiteral("purple"));
    // An unknown colour name is accepted when filing, which lets the editor open on a folder that
    // matches no swatch.
    fileIn(QStringLiteral("Later"), {}, false, QStringLiteral("not a palette colour"));
    QQuickItem* page = load("Rectangle { color: Theme.background\n TagEditor { objectName: \"editor\" } }");
    ASSERT_TRUE(page);
    QObject* editor = page->findChild<QObject*>(QStringLiteral("editor"));
    ASSERT_TRUE(editor);
    // The folder name is set before open, so the editor fills its fields from the right folder.
    editor->setProperty("folderName", QStringLiteral("Later"));
    QMetaObject::invokeMethod(editor, "open");
    spinFor(300);
    EXPECT_EQ(text(QStringLiteral("editorTitle")), QStringLiteral("Edit folder"));
    int rings = 0;
    for (QQuickItem* ring : all(QStringLiteral("swatchRing")))
        rings += ring->isVisible();
    EXPECT_EQ(rings, 0) << "no ring for a colour outside the palette";

    // Another folder's name: the sheet stays, one warning line.
    QQuickItem* field = find(QStringLiteral("nameField"));
    // Differs from Noir only in case, which still counts as the same name.
    QQmlProperty(field, QStringLiteral("text")).write(QStringLiteral("noir"));
    click(find(QStringLiteral("saveButton")));
    spinFor(200);
    EXPECT_TRUE(editor->property("visible").toBool());
    QQuickItem* warning = find(QStringLiteral("nameWarning"));
    ASSERT_TRUE(shown(warning));
    EXPECT_EQ(warning->property("text").toString(), QStringLiteral("Another folder already has that name."));
    EXPECT_EQ(warning->property("color").value<QColor>(), Theme::instance()->warningColor());
    // The refused save must leave both names as they were.
    EXPECT_EQ(names(), (QStringList{"Later", "Noir"}));

    // A colour pick rings its swatch; a free name then saves and closes.
    click(find(QStringLiteral("swatch-green")));
    // tagStore().tags keeps the order of filing, Noir then Later, so Later is at index 1 although
    // names() lists it first. The colour is in the store as soon as the swatch is clicked, without
    // Save.
    EXPECT_EQ(store->tagStore().tags.at(1).colorID, QStringLiteral("green"));
    rings = 0;
    for (QQuickItem* ring : all(QStringLiteral("swatchRing")))
        rings += ring->isVisible();
    EXPECT_EQ(rings, 1);
    // The swatch was clicked last, so the field is clicked again to receive the Return key.
    click(field);
    QQmlProperty(field, QStringLiteral("text")).write(QStringLiteral("Sooner"));
    key(Qt::Key_Return);
    spinFor(300);
    EXPECT_FALSE(editor->property("visible").toBool());
    // The rename keeps both the folder's place in the list and the colour picked before it.
    EXPECT_EQ(store->tagStore().tags.at(1), (LibraryTag{QStringLiteral("Sooner"), QStringLiteral("green")}));
}

TEST_F(FolderViewsOnScreenTest, TheNewFolderSheetOpensFocusedOnBlueAndCreatesOnlyANamedFolder) {
    QQuickItem* page = load("Rectangle { color: Theme.background\n NewFolderSheet { objectName: \"sheet\"; "
                            "entryID: \"t2\" } }");
    ASSERT_TRUE(page);
    QObject* sheet = page->findChild<QObject*>(QStringLiteral("sheet"));
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    spinFor(300);
    QQuickItem* field = find(QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    // Focused once the sheet has opened (its entrance ended).
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->property("focus").toBool(); }, 5000));
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Film Classics"));
    // The title named in the text belongs to t2, the entry the sheet was opened for.
    EXPECT_EQ(text(QStringLiteral("explanation")),
              QStringLiteral(
                  "\u201CThe Quiet Meridian\u201D goes in first. Drag more covers onto the folder, or use "
                  "Add to Folder on any title."));
    QQuickItem* blue = find(QStringLiteral("swatch-blue"));
    EXPECT_TRUE(find(QStringLiteral("swatchRing"), blue)->isVisible());
    QQuickItem* create = find(QStringLiteral("createButton"));
    EXPECT_FALSE(create->isEnabled());

    // Blanks keep Create off and Return does nothing.
    type(QStringLiteral("  "));
    EXPECT_FALSE(create->isEnabled());
    key(Qt::Key_Return);
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_TRUE(store->tagStore().tags.isEmpty());

    // Picking red has to move the ring away from the blue that the sheet starts with.
    click(find(QStringLiteral("swatch-red")));
    EXPECT_FALSE(find(QStringLiteral("swatchRing"), blue)->isVisible());
    click(field);
    // Blanks round the name are dropped on creation, so the folder is saved as "Noir".
    type(QStringLiteral("Noir  "));
    EXPECT_TRUE(create->isEnabled());
    key(Qt::Key_Return);
    spinFor(300);
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(store->tagStore().tags,
              (QList<LibraryTag>{LibraryTag{QStringLiteral("Noir"), QStringLiteral("red")}}));
    // A folder made through the sheet is pinned without any further step, and the sheet's title is
    // filed in it.
    EXPECT_EQ(store->tagStore().pinned, QStringList{QStringLiteral("Noir")});
    EXPECT_EQ(store->tagStore().assignments.value(QStringLiteral("t2")),
              QSet<QString>{QStringLiteral("Noir")});
}
