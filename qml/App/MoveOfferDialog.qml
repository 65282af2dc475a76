import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// The offer to install the running copy for this user, and the dialog that tells why a move
// failed. Both are the installer's: it shows them while the start-up task awaits the answer.
Item {
    id: dialogs

    property var installer: null

    anchors.fill: parent

    Dialog {
        id: offer
        objectName: "dialog.moveOffer"

        modal: true
        visible: dialogs.installer !== null && dialogs.installer.moveOfferShown
        x: (dialogs.width - width) / 2
        y: (dialogs.height - height) / 2
        width: 440
        padding: 22
        topPadding: 12
        closePolicy: Popup.CloseOnEscape
        title: dialogs.installer ? dialogs.installer.moveOfferMessage : ""

        function answer(move) {
            if (dialogs.installer) dialogs.installer.answerMoveOffer(move, dontAsk.checked);
        }

        // Escape answers "Not Now".
        onRejected: answer(false)
        onOpened: dontAsk.checked = false

        // Opaque: the welcome page behind must not show through the question.
        background: Rectangle {
            radius: 14
            color: Theme.surface
            border.width: 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.18)
        }

        header: Text {
            text: offer.title
            padding: 22
            bottomPadding: 0
            font.pixelSize: 15
            font.weight: Font.Bold
            color: Theme.ink
            wrapMode: Text.WordWrap
        }

        contentItem: Column {
            spacing: 14
            Text {
                objectName: "moveOffer.text"
                width: parent.width
                text: dialogs.installer ? dialogs.installer.moveOfferText : ""
                font: Theme.fontBody
                color: Theme.inkSecondary
                wrapMode: Text.WordWrap
            }
            CheckBox {
                id: dontAsk
                objectName: "moveOffer.dontAskAgain"
                text: "Don't ask again"
                padding: 0
                contentItem: Text {
                    text: dontAsk.text
                    leftPadding: dontAsk.indicator.width + 8
                    verticalAlignment: Text.AlignVCenter
                    font: Theme.fontBody
                    color: Theme.ink
                }
            }
        }

        footer: Row {
            layoutDirection: Qt.RightToLeft
            spacing: 10
            padding: 18
            Button {
                objectName: "moveOffer.move"
                text: "Move to Your Applications"
                // The default button: Return chooses it.
                font.bold: true
                focus: true
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: offer.answer(true)
            }
            Button {
                objectName: "moveOffer.notNow"
                text: "Not Now"
                onClicked: offer.answer(false)
            }
        }
    }

    RootAlert {
        id: failure
        objectName: "dialog.moveFailure"
        title: "Couldn't move Vantile"
        readonly property bool wanted: dialogs.installer !== null && dialogs.installer.moveFailure !== ""
        message: wanted ? dialogs.installer.moveFailure : ""
        visible: wanted
        buttons: [
            { text: "OK", action: function() { dialogs.installer.dismissMoveFailure(); } }
        ]
        onClosed: if (dialogs.installer) dialogs.installer.dismissMoveFailure()
    }
}
