/*
 * Drives the folder sidebar, editor, sheet and chips into chosen states and hands each to shoot
 * for a picture. The fixture starts each test with no saved folders and twelve library entries;
 * withFolders then adds four folders. The page helper wraps QML content in a themed background
 * with the sidebar. Where a state needs input, a callback passed to shoot opens the popup or sends
 * clicks and keys. These tests assert only that the items they need exist, so the look of the
 * result is left to the eye.
 */
#include "ViewSupport.h"

#include "library/Persistence.h"

// Renders the folder views to PNG pictures for looking at, dark and light, at 1280 x 800 and
// 1920 x 1080, into build/views: folders-empty, folders-field, folders-selected, folder-editor,
// new-folder-sheet.
namespace {

class FolderScreensTest : public ViewTest {
protected:
    // Folders made here are saved; none reach the next test's store.
    static void forgetFolders() {
        // The folders live in one file in the support directory, so removing it forgets all of
        // them at once.
        QFile::remove(Persistence::supportDirectory() + QLatin1Char('/') + Persistence::tagsFile);
    }
    void TearDown() override {
        // The base teardown runs first, so a folder file written up to that point is removed as
        // well.
        ViewTest::TearDown();
        forgetFolders();
    }
    void SetUp() override {
        // Removed before the base set-up too, in case an earlier run stopped before its TearDown.
        forgetFolders();
        ViewTest::SetUp();
        store->setEntries(library(12));
    }
    void withFolders() {
        fileIn(QStringLiteral("Weekend"), {QStringLiteral("t7"), QStringLiteral("t10"), QStringLiteral("t3")},
               true, QStringLiteral("orange"));
        fileIn(QStringLiteral("Noir"), {QStringLiteral("t1"), QStringLiteral("t11")}, false,
               QStringLiteral("purple"));
        fileIn(QStringLiteral("classics"), {QStringLiteral("t2")}, false, QStringLiteral("teal"));
        // A folder with no titles, so the sidebar also has an empty one to draw.
        fileIn(QStringLiteral("Show Dad"), {}, false, QStringLiteral("gold"));
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        spinFor(60);
    }
    static QByteArray page(const QByteArray& content) {
        return "Rectangle { color: Theme.background\n LibrarySidebar { height: parent.height }\n" + content +
               "\n}";
    }
};

} // namespace

TEST_F(FolderScreensTest, SidebarWithoutFolders) {
    shoot(QStringLiteral("folders-empty"), page(""));
}

TEST_F(FolderScreensTest, SidebarWithTheFieldOpen) {
    withFolders();
    shoot(QStringLiteral("folders-field"), page(""), [this](QQuickItem*) {
        click(find(QStringLiteral("newFolderButton")));
        QQuickItem* field = find(QStringLiteral("folderNameField"));
        // Key clicks go to the window and reach whichever item has focus, so the field is clicked
        // before typing.
        click(field);
        for (const char c : QByteArray("Rewatch"))
            QTest::keyClick(window.get(), c);
    });
}

TEST_F(FolderScreensTest, SidebarWithASelectedFolder) {
    withFolders();
    store->setBrowseFilter(LibraryFilter::tag(QStringLiteral("Noir")));
    shoot(QStringLiteral("folders-selected"), page(""));
}

TEST_F(FolderScreensTest, FolderEditor) {
    withFolders();
    shoot(QStringLiteral("folder-editor"),
          page("TagEditor { objectName: \"editor\"; folderName: \"Weekend\" }"), [](QQuickItem* page) {
              QObject* editor = page->findChild<QObject*>(QStringLiteral("editor"));
              ASSERT_TRUE(editor);
              QMetaObject::invokeMethod(editor, "open");
          });
}

TEST_F(FolderScreensTest, FolderEditorRefusingAName) {
    withFolders();
    shoot(QStringLiteral("folder-editor-refused"),
          page("TagEditor { objectName: \"editor\"; folderName: \"Noir\" }"), [this](QQuickItem* page) {
              QObject* editor = page->findChild<QObject*>(QStringLiteral("editor"));
              ASSERT_TRUE(editor);
              QMetaObject::invokeMethod(editor, "open");
              // Gives the editor time to open before its field is changed.
              spinFor(300);
              // "weekend" differs from the existing folder Weekend only in case, which is enough
              // for the name to clash while Noir is being edited.
              find(QStringLiteral("nameField"))->setProperty("text", QStringLiteral("weekend"));
              click(find(QStringLiteral("saveButton")));
          });
}

TEST_F(FolderScreensTest, NewFolderSheetFromATitle) {
    withFolders();
    shoot(QStringLiteral("new-folder-sheet"),
          page("NewFolderSheet { objectName: \"sheet\"; entryID: \"t2\" }"), [](QQuickItem* page) {
              QObject* sheet = page->findChild<QObject*>(QStringLiteral("sheet"));
              ASSERT_TRUE(sheet);
              QMetaObject::invokeMethod(sheet, "open");
          });
}

TEST_F(FolderScreensTest, ChipsWithAndWithoutFolders) {
    withFolders();
    // Builds its own root instead of using page(), so no sidebar is drawn. With the folders above,
    // t1 is in Noir, t3 is in Weekend and t5 is in none.
    shoot(QStringLiteral("folder-chips"), "Rectangle { color: Theme.background\n"
                                          " Column { x: 40; y: 40; spacing: 16\n"
                                          "  TagChips { entryID: \"t1\" }\n"
                                          "  TagChips { entryID: \"t3\" }\n"
                                          "  TagChips { entryID: \"t5\" } } }");
}
