import QtQuick
import Vantile.Design
import Vantile.Ticket

// The content of the window "Your Ticket": the greeting with the ticket's number, the card, the
// signing and invite rows, and a footer with Done, which Return also presses unless a field
// takes it. It is 580 wide; its height follows what it holds.
Rectangle {
    id: view

    // The application's Ticket.
    property QtObject ticket
    readonly property alias card: card
    readonly property alias signRow: signRow
    readonly property alias inviteRow: inviteRow
    // Done: the ticket is welcomed and the window should close.
    signal done()

    function finish() {
        TicketViews.markWelcomed();
        view.done();
    }

    width: 580
    implicitWidth: 580
    implicitHeight: content.implicitHeight
    height: implicitHeight
    color: Theme.background

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: view.finish()
    }

    Column {
        id: content
        width: view.width

        Item {
            width: parent.width
            implicitHeight: greeting.implicitHeight + 28 + 16
            height: implicitHeight
            Column {
                id: greeting
                x: 30
                y: 28
                width: parent.width - 60
                spacing: 6
                Text {
                    objectName: "ticketTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: TicketViews.title(view.ticket !== null && view.ticket.hasRecord,
                                            view.ticket ? view.ticket.number : 0)
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    font.bold: true
                    color: Theme.ink
                }
                Text {
                    objectName: "welcomeText"
                    width: Math.min(460, parent.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: TicketViews.welcomeText(view.ticket !== null && view.ticket.isBetaTester)
                    wrapMode: Text.Wrap
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }
            }
        }

        TicketCard {
            id: card
            objectName: "ticketCard"
            x: 24
            width: parent.width - 48
            ticket: view.ticket
        }

        Item {
            width: parent.width
            implicitHeight: signRow.implicitHeight + 18
            height: implicitHeight
            TicketSignRow {
                id: signRow
                objectName: "signRow"
                x: 30
                y: 18
                width: parent.width - 60
                ticket: view.ticket
            }
        }

        Item {
            width: parent.width
            height: 17
            Rectangle {
                x: 30
                y: 16
                width: parent.width - 60
                height: 1
                color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.1)
            }
        }

        Item {
            width: parent.width
            implicitHeight: inviteRow.implicitHeight + 14
            height: implicitHeight
            TicketInviteRow {
                id: inviteRow
                objectName: "inviteRow"
                x: 30
                y: 14
                width: parent.width - 60
                ticket: view.ticket
            }
        }

        Item {
            width: parent.width
            height: 19
            Rectangle {
                y: 18
                width: parent.width
                height: 1
                color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.1)
            }
        }

        Item {
            width: parent.width
            implicitHeight: Math.max(note.implicitHeight, doneButton.implicitHeight) + 32
            height: implicitHeight
            Text {
                id: note
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "It's also at the top of Settings."
                font: Theme.fontCaption
                color: Theme.inkSecondary
            }
            TicketButton {
                id: doneButton
                objectName: "doneButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Done"
                primary: true
                onClicked: view.finish()
            }
        }
    }
}
