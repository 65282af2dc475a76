import QtQuick
import Vantile.Design

// The countdown ring of the up-next card: a faint circle, the arc of `progress` from the top
// clockwise, and the play symbol.
Item {
    id: ring
    property real progress: 0
    property real shownProgress: Math.max(0, Math.min(1, progress))
    Behavior on shownProgress { NumberAnimation { duration: 250; easing.type: Easing.Linear } }

    width: 26
    height: 26
    onShownProgressChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = width / 2 - 1.5
            ctx.lineWidth = 3
            ctx.lineCap = "butt"
            ctx.strokeStyle = Qt.rgba(0, 0, 0, 0.18)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            if (ring.shownProgress > 0) {
                ctx.lineCap = "round"
                ctx.strokeStyle = "black"
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * ring.shownProgress)
                ctx.stroke()
            }
        }
    }
    Text {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 1
        font.family: Icons.family
        font.pixelSize: 10
        font.bold: true
        color: "black"
        text: Icons.glyph("play.fill")
    }
}
