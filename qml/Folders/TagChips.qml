import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The folders a title is filed in as capsule chips, by folder name, followed by a capsule button
// with the title's folder menu. Chips scale and fade in and out; the rest slide into place.
Row {
    id: chips
    objectName: "tagChips"

    required property string entryID
    // Tests: the menu while it is open.
    property var openMenu: null
    readonly property int folderCount: folders.count

    spacing: 7

    FolderChipModel {
        id: folders
        entryID: chips.entryID
    }

    ListView {
        id: chipList
        objectName: "chipList"
        anchors.verticalCenter: parent.verticalCenter
        orientation: ListView.Horizontal
        interactive: false
        spacing: 7
        width: contentWidth
        height: 24
        visible: count > 0
        model: folders
        delegate: Rectangle {
            id: chip
            required property string name
            required property string colorID
            readonly property color folderColor: FolderViews.color(colorID)
            objectName: "folderChip"
            property alias text: label.text
            y: (chipList.height - height) / 2
            implicitWidth: content.implicitWidth + 20
            implicitHeight: content.implicitHeight + 10
            width: implicitWidth
            height: implicitHeight
            radius: height / 2
            color: Theme.card
            border.width: 1
            border.color: Qt.rgba(chip.folderColor.r, chip.folderColor.g, chip.folderColor.b, 0.45)
            Behavior on border.color { ColorAnimation { duration: Motion.snappy.duration } }
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 5
                Rectangle {
                    objectName: "chipDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: chip.folderColor
                    Behavior on color { ColorAnimation { duration: Motion.snappy.duration } }
                }
                Text {
                    id: label
                    objectName: "chipLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.name
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.ink
                }
            }
        }
        add: Transition {
            NumberAnimation { property: "scale"; from: 0.00001; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        }
        remove: Transition {
            NumberAnimation { property: "scale"; to: 0.00001; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        }
        displaced: Transition {
            NumberAnimation { properties: "x"; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
            NumberAnimation { properties: "scale,opacity"; to: 1; duration: Motion.snappy.duration }
        }
        Behavior on width { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
    }

    Controls.AbstractButton {
        id: menuButton
        objectName: "folderMenuButton"
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: buttonLabel.implicitWidth + 20
        implicitHeight: buttonLabel.implicitHeight + 10
        background: Rectangle {
            radius: height / 2
            color: Theme.surface
        }
        contentItem: Item {
            Row {
                id: buttonLabel
                anchors.centerIn: parent
                spacing: 5
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Icons.glyph("tag")
                    font.family: Icons.family
                    font.pixelSize: 11
                    color: Theme.inkSecondary
                }
                Text {
                    objectName: "folderMenuLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: folders.count === 0 ? qsTr("Add tag") : qsTr("Edit")
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.inkSecondary
                }
            }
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
        TagAssignmentMenu { objectName: "folderMenu"; entryID: chips.entryID }
    }
}
