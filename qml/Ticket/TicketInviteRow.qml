import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Vantile.Design
import Vantile.Ticket

// Invitations. Before the ticket exists: the printing status and a friend's code kept for the
// claim. Afterwards: the ticket's own code with Copy and Share…, the friends it brought in, and
// either a field for a friend's code or the friend who brought this ticket in. The typed code
// belongs to the row, so it survives the ticket's arrival.
Column {
    id: row

    // The application's Ticket.
    property QtObject ticket
    property string friendCode
    property bool copied: false

    readonly property bool hasRecord: ticket !== null && ticket.hasRecord
    readonly property bool busy: ticket !== null && ticket.busy
    readonly property string guestLine: ticket !== null && ticket.hasRecord && ticket.invitedBy !== undefined
                                        ? TicketViews.guestLine(ticket) : ""

    spacing: 12

    function redeem() {
        if (ticket) redemption.redeem(friendCode);
    }

    function copy() {
        if (!ticket) return;
        TicketViews.copy(ticket.code);
        copied = true;
        // One reset per use, none cancelled: the label turns back 1.4 s after the first use.
        copiedReset.createObject(row);
    }

    // The share choices at the centre of the window's content, when the window is the active one.
    function share() {
        const window = row.Window.window;
        if (!window || !window.active || !window.contentItem || !ticket) return;
        const content = window.contentItem;
        shareMenu.text = ticket.shareText;
        shareMenu.popup(content, content.width / 2, content.height / 2);
    }

    TicketRedemption {
        id: redemption
        ticket: row.ticket
        onFinished: (code, taken) => {
            if (taken) row.friendCode = "";
        }
    }

    Component {
        id: copiedReset
        Timer {
            interval: 1400
            running: true
            onTriggered: {
                row.copied = false;
                destroy();
            }
        }
    }

    ShareMenu {
        id: shareMenu
    }

    // ---- no ticket yet

    RowLayout {
        objectName: "printingStatus"
        visible: !row.hasRecord
        width: row.width
        spacing: 8
        Spinner {
            objectName: "printingSpinner"
            visible: row.busy
            running: visible
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            color: Theme.inkSecondary
        }
        Text {
            objectName: "printingText"
            Layout.fillWidth: true
            text: row.busy ? "Printing your ticket…"
                           : "Your ticket prints the first time Vantile can reach the box office. Connect and it appears here."
            wrapMode: Text.Wrap
            font: Theme.fontCaption
            color: Theme.inkSecondary
        }
    }

    RowLayout {
        visible: !row.hasRecord
        width: row.width
        spacing: 8
        TicketField {
            id: pendingField
            objectName: "pendingCodeField"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            monospaced: true
            placeholderText: "Have a friend's code? It's used when the ticket prints."
            text: row.friendCode
            onTextEdited: row.friendCode = text
            // Return here does nothing.
        }
        TicketButton {
            objectName: "saveButton"
            text: "Save"
            enabled: TicketViews.codeLongEnough(row.friendCode)
            onClicked: row.redeem()
        }
    }

    // ---- the ticket exists

    RowLayout {
        visible: row.hasRecord
        width: row.width
        spacing: 10
        Column {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            Text {
                text: "Your invite code"
                font: Theme.fontCaption
                color: Theme.inkSecondary
            }
            TextEdit {
                objectName: "inviteCode"
                text: row.ticket ? row.ticket.code : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                activeFocusOnPress: true
                font.family: "monospace"
                font.pixelSize: 20
                font.bold: true
                color: Theme.ink
                selectionColor: Theme.accent
                selectedTextColor: Theme.background
            }
        }
        Item { Layout.fillWidth: true }
        TicketButton {
            objectName: "copyButton"
            text: row.copied ? "Copied" : "Copy"
            Layout.preferredWidth: Math.max(implicitWidth, copiedWidth.implicitWidth + 28)
            onClicked: row.copy()
            TextMetrics {
                id: copiedWidth
                font.pixelSize: 13
                font.weight: Font.DemiBold
                text: "Copied"
            }
        }
        TicketButton {
            objectName: "shareButton"
            text: "Share…"
            onClicked: row.share()
        }
    }

    Text {
        objectName: "friendsLine"
        visible: row.hasRecord
        width: row.width
        text: row.ticket ? TicketViews.friendsLine(row.ticket.invites) : ""
        wrapMode: Text.Wrap
        font: Theme.fontCaption
        color: Theme.inkSecondary
    }

    RowLayout {
        visible: row.hasRecord && row.guestLine.length === 0
        width: row.width
        spacing: 8
        TicketField {
            id: codeField
            objectName: "codeField"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            monospaced: true
            placeholderText: "Have a friend's code?"
            text: row.friendCode
            onTextEdited: row.friendCode = text
            onReturnPressed: row.redeem()
        }
        TicketButton {
            objectName: "applyButton"
            text: "Apply"
            enabled: TicketViews.codeLongEnough(row.friendCode) && !row.busy
            onClicked: row.redeem()
        }
    }

    Text {
        objectName: "serviceMessage"
        visible: row.hasRecord && row.guestLine.length === 0 && row.ticket.lastError.length > 0
        width: row.width
        text: row.ticket ? row.ticket.lastError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.fontCaption
        color: Theme.warning
    }

    Text {
        objectName: "guestLine"
        visible: row.hasRecord && row.guestLine.length > 0
        width: row.width
        text: row.guestLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.fontCaption
        color: Theme.inkSecondary
    }
}
