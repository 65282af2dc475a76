import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.App

// The invitation to the TV edition's public beta: a modal sheet over the main window with three
// numbered steps. "Join the Apple TV beta" (also Return) opens the beta's link, records the
// answer and closes; "Maybe later" records it and closes. Nothing else closes it: not Escape and
// not a click outside. Whoever shows it resets its own flag in onClosed.
Dialog {
    id: sheet
    objectName: "tvBetaInvite"

    // Set once a button has answered, so a second Return on the way out does nothing.
    property bool answered: false

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    width: 520
    padding: 0
    topPadding: 0
    bottomPadding: 0
    closePolicy: Popup.NoAutoClose

    function join() {
        if (answered) return;
        answered = true;
        invite.join();
        close();
    }
    function later() {
        if (answered) return;
        answered = true;
        invite.later();
        close();
    }

    onAboutToShow: answered = false

    TVBetaInvite { id: invite }

    background: Rectangle {
        radius: 14
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.fade.duration } }

    // One numbered step: a badge with the number, the text beside it, top-aligned.
    component Step: Row {
        id: step
        property int number
        property string text
        width: parent ? parent.width : 0
        spacing: 12
        Rectangle {
            objectName: "stepBadge"
            width: 22
            height: 22
            radius: 11
            color: Theme.ink
            Text {
                objectName: "stepNumber"
                anchors.centerIn: parent
                text: qsTr("%1").arg(step.number)
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.background
            }
        }
        Text {
            objectName: "stepText"
            width: step.width - 22 - step.spacing
            // The first line level with the badge's top.
            topPadding: Math.max(0, (22 - fontMetrics.height) / 2)
            text: step.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fontBody
            color: Theme.ink
            FontMetrics { id: fontMetrics; font: Theme.fontBody }
        }
    }

    contentItem: Column {
        spacing: 0

        Column {
            objectName: "inviteHeader"
            x: 30
            width: parent.width - 60
            topPadding: 34
            bottomPadding: 22
            spacing: 12
            Text {
                objectName: "inviteSymbol"
                anchors.horizontalCenter: parent.horizontalCenter
                text: Icons.glyph("appletv.fill")
                font.family: Icons.family
                font.pixelSize: 46
                font.weight: Font.Light
                color: Theme.ink
            }
            Text {
                objectName: "inviteTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Vantile for Apple TV is in beta")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 22
                font.weight: Font.Bold
                color: Theme.ink
            }
            Text {
                objectName: "inviteDescription"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(420, parent.width)
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("The same library and the same player on the big screen — Continue Watching, the full grid, Up Next, and a transport built for the Siri Remote. It's free to try through TestFlight while it's in beta.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.fontBody
                color: Theme.inkSecondary
            }
        }

        Column {
            objectName: "inviteSteps"
            x: 34
            width: parent.width - 68
            bottomPadding: 24
            spacing: 10
            Step { number: 1; text: "Install TestFlight on the Apple TV from the App Store." }
            Step { number: 2; text: "Open the link below on your iPhone or Mac and accept the invite." }
            Step { number: 3; text: "Vantile appears in TestFlight on the TV. Sign in with Plex and you're in." }
        }

        Rectangle {
            objectName: "inviteDivider"
            width: parent.width
            height: 1
            color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
        }

        Column {
            objectName: "inviteButtons"
            x: 20
            width: parent.width - 40
            topPadding: 20
            bottomPadding: 20
            spacing: 10
            AbstractButton {
                id: joinButton
                objectName: "joinButton"
                width: parent.width
                implicitHeight: joinLabel.implicitHeight + 24
                hoverEnabled: true
                background: Rectangle {
                    radius: height / 2
                    color: Theme.ink
                }
                contentItem: Item {
                    Text {
                        id: joinLabel
                        anchors.centerIn: parent
                        text: qsTr("Join the Apple TV beta")
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.background
                    }
                }
                onClicked: sheet.join()
                PressableStyle { pressedScale: 0.96 }
            }
            AbstractButton {
                objectName: "laterButton"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: laterLabel.implicitWidth
                implicitHeight: laterLabel.implicitHeight
                hoverEnabled: true
                background: null
                contentItem: Text {
                    id: laterLabel
                    text: qsTr("Maybe later")
                    textFormat: Text.PlainText
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
                onClicked: sheet.later()
            }
        }
    }

    Shortcut {
        objectName: "joinShortcut"
        enabled: sheet.opened
        sequences: ["Return", "Enter"]
        onActivated: sheet.join()
    }
}
