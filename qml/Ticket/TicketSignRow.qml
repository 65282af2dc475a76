import QtQuick
import QtQuick.Layouts
import Vantile.Design
import Vantile.Ticket

// Signing the ticket: a name of up to 14 characters and one of four inks. Return in the field,
// "Sign" and a tap on an ink hand both to the ticket; the row fills itself from the ticket the
// first time it shows and keeps what is typed afterwards.
Column {
    id: row

    // The application's Ticket.
    property QtObject ticket
    property alias name: nameField.text
    property string ink: "white"
    property bool loaded: false

    readonly property var inks: ["red", "yellow", "green", "white"]
    readonly property var swatchColours: ({
        "red": Qt.rgba(1.0, 0.3, 0.25, 1),
        "yellow": Qt.rgba(1.0, 0.83, 0.16, 1),
        "green": Qt.rgba(0.21, 0.83, 0.44, 1),
        "white": Qt.rgba(0.95, 0.95, 0.96, 1)
    })

    spacing: 8

    function appear() {
        if (loaded || !visible || !ticket) return;
        loaded = true;
        name = ticket.name;
        ink = ticket.ink;
    }

    function save() {
        if (ticket) ticket.signWith(nameField.text, row.ink);
        nameField.focus = false;
    }

    Component.onCompleted: appear()
    onVisibleChanged: appear()
    onTicketChanged: appear()

    Text {
        text: "Sign your ticket"
        font: Theme.fontCaption
        color: Theme.inkSecondary
    }

    RowLayout {
        width: row.width
        spacing: 10

        TicketField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            placeholderText: "Your name"
            onTextChanged: {
                if (TicketViews.characterCount(text) >= 15) text = TicketViews.limited(text, 14);
            }
            onReturnPressed: row.save()
        }

        Row {
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
            Repeater {
                model: row.inks
                delegate: TicketSwatch {
                    required property string modelData
                    objectName: "swatch." + modelData
                    ink: modelData
                    colour: row.swatchColours[modelData]
                    chosen: modelData === row.ink
                    onClicked: {
                        row.ink = modelData;
                        row.save();
                    }
                }
            }
        }

        TicketButton {
            objectName: "signButton"
            text: "Sign"
            enabled: TicketViews.canSign(nameField.text)
            onClicked: row.save()
        }
    }

    Text {
        width: row.width
        text: "Any name you like, up to 14 letters. Change it whenever; your number stays the same."
        wrapMode: Text.Wrap
        font: Theme.fontCaption
        color: Theme.inkSecondary
    }
}
