import QtQuick
import Vantile.Design
import Vantile.Player

// Black over the video while the engine opens or buffers, and when playback failed, with a
// status line and the title. Only shows state.
Item {
    id: overlay
    objectName: "loadingOverlay"

    required property PlaybackController controller
    property string titleText

    readonly property string status: overlay.controller
        ? PlayerTexts.status(overlay.controller.phase, overlay.controller.failureMessage)
        : "Opening…"
    readonly property bool shown: status.length > 0

    Repeater {
        // One layer per shown state, so that a change of state cross-fades.
        model: overlay.shown ? [overlay.status] : []
        delegate: Rectangle {
            id: layer
            required property string modelData
            anchors.fill: parent
            color: "black"
            opacity: 0
            Component.onCompleted: opacity = 1
            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 10
                Text {
                    objectName: "statusLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: layer.modelData
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                    wrapMode: Text.NoWrap
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: overlay.titleText.toUpperCase()
                    color: Qt.rgba(1, 1, 1, 0.4)
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    font.letterSpacing: 1.2
                    elide: Text.ElideRight
                }
            }
        }
    }
}
