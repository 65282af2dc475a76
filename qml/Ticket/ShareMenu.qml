import QtQuick
import Vantile.Design
import Vantile.Ticket

// The ways to pass the invitation on: onto the clipboard, or into a new e-mail.
ThemedMenu {
    id: menu
    objectName: "shareMenu"

    // The invitation.
    property string text

    ThemedMenuItem {
        objectName: "copyInvitation"
        text: "Copy Invitation"
        onTriggered: TicketViews.copy(menu.text)
    }
    ThemedMenuItem {
        objectName: "emailInvitation"
        text: "Email…"
        onTriggered: TicketViews.email(menu.text)
    }
}
