import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Library

// The sheet "Edit folder" for one folder, held by its name: a new name (applied by Save), its
// colour and whether it is on Home (both applied at once), and Delete. A Save the store refuses
// because another folder has the name keeps the sheet open and says so.
Dialog {
    id: editor
    objectName: "tagEditor"

    // The folder's name when the sheet was opened: its identity.
    property string folderName

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    width: 400
    padding: 22
    closePolicy: Popup.CloseOnEscape

    FolderEditing {
        id: editing
        folderName: editor.folderName
    }

    // Set once Save or Delete has acted, so a second Return on the way out does nothing.
    property bool done: false

    function save() {
        if (done) return;
        if (editing.save(nameField.text)) {
            done = true;
            close();
        }
    }
    function remove() {
        if (done) return;
        done = true;
        editing.deleteFolder();
        close();
    }

    onAboutToShow: {
        done = false;
        editing.clearWarning();
        nameField.text = editor.folderName;
        nameField.forceActiveFocus();
    }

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

        Text {
            objectName: "editorTitle"
            text: qsTr("Edit folder")
            font.pixelSize: 17
            font.weight: Font.Bold
            color: Theme.ink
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
                placeholderText: editor.folderName
                onTextEdited: editing.clearWarning()
                onAccepted: editor.save()
            }
            Text {
                objectName: "nameWarning"
                width: parent.width
                visible: editing.warning.length > 0
                text: editing.warning
                wrapMode: Text.Wrap
                font: Theme.fontCaption
                color: Theme.warning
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
                chosen: editing.colorID
                onPicked: colorID => editing.recolor(colorID)
            }
        }

        Item {
            width: parent.width
            height: Math.max(homeLabel.implicitHeight, homeSwitch.implicitHeight)
            Column {
                id: homeLabel
                anchors.left: parent.left
                anchors.right: homeSwitch.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: qsTr("Show on Home as a folder")
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Text {
                    width: parent.width
                    text: qsTr("A card with its covers on the home page, and in slot two of the All grid.")
                    wrapMode: Text.Wrap
                    // The size in points at the screen's resolution keeps the fraction.
                    font.pointSize: 10.5 * Theme.fontCaption.pointSize / 11
                    color: Theme.inkSecondary
                }
            }
            Switch {
                id: homeSwitch
                objectName: "homeSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                padding: 0
                implicitWidth: 32
                implicitHeight: 18
                checked: editing.pinned
                // The click flips the pin; the switch then shows what the store holds.
                onToggled: {
                    editing.togglePinned();
                    checked = Qt.binding(() => editing.pinned);
                }
                indicator: Rectangle {
                    implicitWidth: 32
                    implicitHeight: 18
                    x: 0
                    y: (homeSwitch.height - height) / 2
                    radius: height / 2
                    color: homeSwitch.checked ? FolderViews.color("blue") : Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.18)
                    Behavior on color { ColorAnimation { duration: Motion.snappy.duration } }
                    Rectangle {
                        x: homeSwitch.checked ? parent.width - width - 2 : 2
                        y: 2
                        width: parent.height - 4
                        height: width
                        radius: width / 2
                        color: "white"
                        Behavior on x { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
                    }
                }
                contentItem: Item {}
            }
        }

        Item {
            width: parent.width
            height: cancelButton.implicitHeight
            AbstractButton {
                id: deleteButton
                objectName: "deleteButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Delete")
                background: null
                contentItem: Text {
                    text: deleteButton.text
                    font: Theme.fontCaption
                    color: Theme.warning
                }
                onClicked: editor.remove()
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                FolderSheetButton {
                    id: cancelButton
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    onClicked: editor.close()
                }
                FolderSheetButton {
                    objectName: "saveButton"
                    text: qsTr("Save")
                    primary: true
                    onClicked: editor.save()
                }
            }
        }
    }

    // Return saves from anywhere in the sheet (the field says it itself).
    Shortcut {
        enabled: editor.opened && !nameField.activeFocus
        sequences: ["Return", "Enter"]
        onActivated: editor.save()
    }
}
