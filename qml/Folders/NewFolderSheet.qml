import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Library

// The sheet "New folder": a name and a colour ("blue" to begin with). Create makes the folder,
// pins it to Home and files the title it was asked for from into it; Cancel makes nothing.
Dialog {
    id: sheet
    objectName: "newFolderSheet"

    // The title to file into the new folder; empty for none.
    property string entryID
    property string colorID: "blue"
    readonly property bool canCreate: FolderViews.canCreate(nameField.text)

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    width: 380
    padding: 22
    closePolicy: Popup.CloseOnEscape

    property bool done: false

    function create() {
        if (done || !canCreate) return;
        done = true;
        FolderViews.createFolder(nameField.text, sheet.colorID, sheet.entryID);
        close();
    }

    onAboutToShow: {
        done = false;
        nameField.text = "";
        colorID = "blue";
    }
    onOpened: nameField.forceActiveFocus()

    background: Rectangle {
        radius: 14
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.fade.duration } }

    contentItem: Column {
        spacing: 18

        Column {
            width: parent.width
            spacing: 4
            Text {
                objectName: "sheetTitle"
                text: qsTr("New folder")
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.ink
            }
            Text {
                objectName: "explanation"
                width: parent.width
                text: FolderViews.explanation(sheet.entryID)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // The size in points at the screen's resolution keeps the fraction.
                font.pointSize: 11.5 * Theme.fontCaption.pointSize / 11
                color: Theme.inkSecondary
            }
        }

        Column {
            width: parent.width
            spacing: 6
            Text {
                text: qsTr("Name")
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            FolderField {
                id: nameField
                objectName: "nameField"
                width: parent.width
                placeholderText: qsTr("Film Classics")
                onAccepted: sheet.create()
            }
        }

        Column {
            spacing: 8
            Text {
                text: qsTr("Colour")
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            FolderSwatches {
                chosen: sheet.colorID
                onPicked: colorID => sheet.colorID = colorID
            }
        }

        Item {
            width: parent.width
            height: createButton.implicitHeight
            Row {
                anchors.right: parent.right
                spacing: 8
                FolderSheetButton {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    onClicked: sheet.close()
                }
                FolderSheetButton {
                    id: createButton
                    objectName: "createButton"
                    text: qsTr("Create")
                    primary: true
                    enabled: sheet.canCreate
                    onClicked: sheet.create()
                }
            }
        }
    }

    Shortcut {
        enabled: sheet.opened && !nameField.activeFocus
        sequences: ["Return", "Enter"]
        onActivated: sheet.create()
    }
}
