import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Detail

// The sheet that corrects one group of a title's files: a name of its own, and the season and
// episode it holds. Its fields come from the group's stored correction each time it opens. Save
// stores what the fields say, Reset removes the correction, Cancel (Escape) keeps it as it was.
Dialog {
    id: editor
    objectName: "fileGroupEditor"

    property string entryID
    property string groupKey
    // The group's own title, shown while no name is typed.
    property string groupTitle

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 520
    padding: 20
    closePolicy: Popup.CloseOnEscape

    FileGroupEditing {
        id: editing
        entryID: editor.entryID
        groupKey: editor.groupKey
    }

    // Set once Save or Reset has stored, so a second Return on the way out stores nothing.
    property bool stored: false

    function save() {
        if (stored) return;
        stored = true;
        editing.save(nameField.text, seasonField.text, episodeField.text);
        close();
    }
    function reset() {
        if (stored) return;
        stored = true;
        editing.reset();
        close();
    }

    onAboutToShow: {
        stored = false;
        const fields = editing.fields();
        nameField.text = fields.name;
        seasonField.text = fields.season;
        episodeField.text = fields.episode;
        nameField.forceActiveFocus();
    }

    background: Rectangle {
        radius: 14
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    }

    header: Text {
        text: qsTr("Edit files")
        padding: 20
        bottomPadding: 0
        font.pixelSize: 18
        font.weight: Font.Bold
        color: Theme.ink
    }

    component Field: TextField {
        id: field
        color: Theme.ink
        placeholderTextColor: Theme.inkSecondary
        selectionColor: Theme.accent
        selectedTextColor: Theme.background
        font: Theme.fontBody
        selectByMouse: true
        background: Rectangle {
            implicitHeight: 30
            radius: 6
            color: Theme.card
            border.width: 1
            border.color: field.activeFocus ? Theme.ink : Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.2)
        }
        onAccepted: editor.save()
    }

    component SheetButton: AbstractButton {
        id: button
        property bool primary: false
        implicitWidth: label.implicitWidth + 28
        implicitHeight: label.implicitHeight + 12
        contentItem: Item {}
        background: Rectangle {
            radius: 6
            color: button.primary ? Theme.ink : Theme.surface
            Text {
                id: label
                anchors.centerIn: parent
                text: button.text
                font: Theme.fontBody
                color: button.primary ? Theme.background : Theme.ink
            }
        }
        PressableStyle { pressedScale: 0.96 }
    }

    contentItem: Column {
        spacing: 16

        Column {
            width: parent.width
            spacing: 5
            Text {
                text: qsTr("Name")
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Field {
                id: nameField
                objectName: "nameField"
                width: parent.width
                placeholderText: editor.groupTitle
            }
        }

        Row {
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Or by number")
                font: Theme.fontCaption
                color: Theme.inkSecondary
            }
            Field {
                id: seasonField
                objectName: "seasonField"
                width: 78
                placeholderText: qsTr("Season")
            }
            Field {
                id: episodeField
                objectName: "episodeField"
                width: 78
                placeholderText: qsTr("Episode")
            }
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 32
        AbstractButton {
            id: resetButton
            objectName: "resetButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Reset")
            contentItem: Text {
                text: resetButton.text
                font: Theme.fontCaption
                color: Theme.inkSecondary
            }
            background: null
            onClicked: editor.reset()
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            SheetButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: editor.close()
            }
            SheetButton {
                objectName: "saveButton"
                text: qsTr("Save")
                primary: true
                onClicked: editor.save()
            }
        }
    }

    // Return saves from anywhere in the sheet (the fields say it themselves).
    Shortcut {
        enabled: editor.opened
        sequences: ["Return", "Enter"]
        onActivated: editor.save()
    }
}
