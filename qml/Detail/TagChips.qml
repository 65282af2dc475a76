import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The folders a title is filed in as capsule chips, followed by a button with the folder menu:
// every folder with a check mark when the title is in it (choosing one files or unfiles the
// title), and "New Folder…".
Row {
    id: chips
    objectName: "tagChips"

    required property string entryID
    // The names of the folders the title is in.
    property var folders: []
    // Tests: the menu while it is open.
    property var openMenu: null

    spacing: 8

    Repeater {
        model: chips.folders
        Chip {
            required property string modelData
            objectName: "folderChip"
            anchors.verticalCenter: parent.verticalCenter
            text: modelData
        }
    }

    Controls.AbstractButton {
        id: menuButton
        objectName: "folderMenuButton"
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: implicitHeight
        implicitHeight: 30
        background: Rectangle {
            radius: height / 2
            color: Theme.card
            border.width: 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.65)
        }
        contentItem: Text {
            text: Icons.glyph("tag")
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Icons.family
            font.pixelSize: 15
            color: Theme.ink
        }
        PressableStyle { pressedScale: 0.96 }
        onClicked: chips.popupMenu()
    }

    function popupMenu() {
        const menu = menuComponent.createObject(menuButton);
        openMenu = menu;
        menu.closed.connect(() => {
            if (chips && chips.openMenu === menu) chips.openMenu = null;
            if (menu && typeof menu.destroy === "function") menu.destroy();
        });
        menu.popup(menuButton, 0, menuButton.height + 4);
        return menu;
    }

    Component {
        id: menuComponent
        ThemedMenu {
            id: menu
            objectName: "folderMenu"
            // Asked as the menu is made.
            readonly property var choices: LibraryViews.folderChoices(chips.entryID)
            Repeater {
                id: choiceItems
                model: menu.choices
                ThemedMenuItem {
                    required property var modelData
                    objectName: "folderChoice"
                    text: modelData.name
                    symbol: modelData.checked ? "checkmark.circle.fill" : "circle"
                    onTriggered: LibraryViews.toggleFolder(chips.entryID, modelData.name)
                }
            }
            ThemedMenuSeparator { visible: choiceItems.count > 0 }
            ThemedMenuItem {
                objectName: "newFolder"
                text: qsTr("New Folder…")
                onTriggered: LibraryViews.newFolder(chips.entryID)
            }
        }
    }
}
