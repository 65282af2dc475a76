import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The sidebar's "FOLDERS": a header with a plus button that opens an inline name field (Return
// makes the folder, Escape drops the draft), a hint while there is no folder, and one row per
// folder by name with its dot and count; a click opens the folder's page, a right click its menu
// (Home, the editor, delete).
Column {
    id: section
    objectName: "tagSidebarSection"

    property bool creating: false
    // The folder whose editor is open; empty for none.
    property string editing: ""
    readonly property alias draft: field.text
    readonly property int folderCount: rows.count

    spacing: 5

    function commit() {
        FolderViews.createFromDraft(field.text);
        field.text = "";
        creating = false;
    }
    function cancel() {
        field.text = "";
        creating = false;
    }
    function edit(name) {
        editing = name;
        editor.folderName = name;
        editor.open();
    }

    // The header.
    Item {
        width: section.width
        height: header.implicitHeight + 3
        Text {
            id: header
            x: 8
            anchors.verticalCenter: plus.verticalCenter
            text: qsTr("FOLDERS")
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 0.8
            color: Theme.inkSecondary
        }
        AbstractButton {
            id: plus
            objectName: "newFolderButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: 0
            implicitWidth: 16
            implicitHeight: header.implicitHeight
            background: null
            contentItem: Text {
                text: Icons.glyph("plus")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Icons.family
                font.pixelSize: 11
                font.bold: true
                color: Theme.inkSecondary
            }
            HelpTip { text: qsTr("New folder") }
            onClicked: section.creating = true
        }
    }

    // The inline field, while creating.
    Item {
        width: section.width
        height: section.creating ? field.implicitHeight + 4 : 0
        visible: section.creating
        clip: true
        FolderField {
            id: field
            objectName: "folderNameField"
            x: 6
            width: parent.width - 12
            placeholderText: qsTr("Folder name")
            font.pixelSize: 12
            Keys.onReturnPressed: section.commit()
            Keys.onEnterPressed: section.commit()
            Keys.onEscapePressed: section.cancel()
        }
    }

    Text {
        objectName: "foldersHint"
        x: 8
        width: section.width - 16
        visible: rows.count === 0 && !section.creating
        text: "Group anything \u2014 \u201CRewatch\u201D, \u201CFriday night\u201D, \u201CShow Dad\u201D. Pin one to Home as a folder card."
        wrapMode: Text.Wrap
        // The size in points at the screen's resolution keeps the fraction.
        font.pointSize: 10.5 * Theme.fontCaption.pointSize / 11
        color: Theme.inkSecondary
    }

    Repeater {
        id: rows
        model: FolderViews.rows
        delegate: Rectangle {
            id: row
            required property string name
            required property string colorID
            required property int count
            required property bool selected
            required property bool pinned
            objectName: "folderRow-" + name
            width: section.width
            height: label.implicitHeight + 14
            radius: 8
            color: selected ? Theme.ink : "transparent"
            Behavior on color { ColorAnimation { duration: Motion.snappy.duration } }
            readonly property color foreground: selected ? Theme.background : Theme.ink

            Rectangle {
                objectName: "folderDot"
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                radius: 4.5
                color: FolderViews.color(row.colorID)
                Behavior on color { ColorAnimation { duration: Motion.snappy.duration } }
            }
            Text {
                id: label
                objectName: "folderName"
                x: 9 + 9 + 9
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, countText.x - 4 - x)
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: row.selected ? Font.DemiBold : Font.Normal
                color: row.foreground
            }
            Text {
                id: countText
                objectName: "folderCount"
                anchors.right: parent.right
                anchors.rightMargin: 9
                anchors.verticalCenter: parent.verticalCenter
                text: String(row.count)
                font.pixelSize: 10
                color: row.selected ? Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.7)
                                    : Theme.inkSecondary
            }
            MouseArea {
                objectName: "folderRowArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) rowMenu.popup();
                    else FolderViews.open(row.name);
                }
            }
            ThemedMenu {
                id: rowMenu
                objectName: "folderRowMenu"
                ThemedMenuItem {
                    objectName: "togglePinned"
                    text: row.pinned ? qsTr("Remove from Home") : qsTr("Show on Home as Folder")
                    onTriggered: FolderViews.togglePinned(row.name)
                }
                ThemedMenuItem {
                    objectName: "editFolder"
                    text: qsTr("Rename or Recolour…")
                    onTriggered: section.edit(row.name)
                }
                ThemedMenuItem {
                    objectName: "deleteFolder"
                    text: qsTr("Delete Folder")
                    onTriggered: FolderViews.deleteFolder(row.name)
                }
            }
        }
    }

    TagEditor {
        id: editor
        onClosed: section.editing = ""
    }
}
