import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The folder menu of one title: every folder by name with a filled check when the title is filed
// there (choosing one files or unfiles it), a divider when there is a folder, and "New Folder…",
// which asks for the new-folder sheet for this title. Used as a card menu's "Add to Folder"
// submenu and as the chips' menu. The folders are read as the menu is made.
ThemedMenu {
    id: menu
    objectName: "tagAssignmentMenu"

    required property string entryID
    readonly property var folders: LibraryViews.folderChoices(entryID)

    Repeater {
        id: folderItems
        model: menu.folders
        ThemedMenuItem {
            required property var modelData
            objectName: "folderChoice"
            text: modelData.name
            symbol: modelData.checked ? "checkmark.circle.fill" : "circle"
            onTriggered: LibraryViews.toggleFolder(menu.entryID, modelData.name)
        }
    }
    ThemedMenuSeparator { objectName: "folderChoicesEnd"; visible: folderItems.count > 0 }
    ThemedMenuItem {
        objectName: "newFolder"
        text: qsTr("New Folder…")
        onTriggered: LibraryViews.newFolder(menu.entryID)
    }
}
