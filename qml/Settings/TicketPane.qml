import QtQuick
import Vantile.Design
import Vantile.Settings
import Vantile.Ticket

// The ticket section at the top of the settings window: "Your ticket" (or the ticket's number)
// over the card, 300 wide, beside the signing and invite rows. Each time it shows it fetches
// the ticket afresh; the heading, the card and the rows follow the record as it changes.
Column {
    id: pane
    objectName: "ticketPane"

    property var settings
    // The Ticket shown: the application's unless one is given.
    property alias ticket: paneState.ticket

    width: parent ? parent.width : 0

    TicketPaneState {
        id: paneState
        objectName: "ticketPaneState"
        onScreen: pane.visible && (!pane.settings || pane.settings.onScreen)
    }

    SettingsHeader {
        title: paneState.title
        description: paneState.description
    }

    Item {
        objectName: "ticketPaneRow"
        width: parent.width
        height: Math.max(card.height, rows.implicitHeight)

        TicketCard {
            id: card
            objectName: "ticketPaneCard"
            width: 300
            anchors.verticalCenter: parent.verticalCenter
            ticket: paneState.ticket
        }
        Column {
            id: rows
            x: card.width + 22
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            TicketSignRow {
                objectName: "ticketPaneSignRow"
                width: parent.width
                ticket: paneState.ticket
            }
            TicketInviteRow {
                objectName: "ticketPaneInviteRow"
                width: parent.width
                ticket: paneState.ticket
            }
        }
    }
}
