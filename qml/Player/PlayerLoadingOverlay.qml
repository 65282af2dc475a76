import QtQuick
import Vantile.Design
import Vantile.Player

// Black over the video while the engine opens or buffers, and when playback failed, with a
// status line and the title. Only shows state.
//
// It is opaque from its first frame. The black fades out when playback starts and back in when
// it stops to buffer; between two shown states it stays opaque while the old line fades out
// and the new one fades in, so the video never shows in between.
Item {
    id: overlay
    objectName: "loadingOverlay"

    required property PlaybackController controller
    property string titleText

    readonly property string status: overlay.controller
        ? PlayerTexts.status(overlay.controller.phase, overlay.controller.failureMessage)
        : "Opening…"
    readonly property bool shown: status.length > 0

    // Two slots for the status line: the current one shows the status, the other fades out what
    // was shown before. The line keeps its text while the whole layer fades out, and a state
    // shown after playing takes the current slot without a cross-fade.
    property int current: 0
    property var lines: ["", ""]
    property bool wasShown: false
    Component.onCompleted: {
        lines = [status, ""]
        wasShown = shown
    }
    onStatusChanged: {
        if (shown) {
            const next = wasShown ? 1 - current : current
            const texts = lines.slice()
            texts[next] = status
            lines = texts
            current = next
        }
        wasShown = shown
    }

    // The black and the lines on it, faded as one.
    Item {
        objectName: "loadingLayer"
        anchors.fill: parent
        opacity: overlay.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

        Rectangle {
            anchors.fill: parent
            color: "black"
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 10

            Item {
                width: parent.width
                height: lineMetrics.height
                TextMetrics {
                    id: lineMetrics
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    text: "Opening…"
                }
                Repeater {
                    model: 2
                    delegate: Text {
                        required property int index
                        readonly property bool live: overlay.current === index
                        objectName: live ? "statusLine" : ""
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: overlay.lines[index]
                        color: Qt.rgba(1, 1, 1, 0.85)
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                        wrapMode: Text.NoWrap
                        opacity: live ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
                    }
                }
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
