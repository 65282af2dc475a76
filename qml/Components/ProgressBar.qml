import QtQuick
import Vantile.Design

// A thin progress bar: a faint track the width it is given and the accent-coloured part of it
// that `value` (clamped to 0...1) fills, moving with Motion.smooth. The caller sets the height.
Item {
    id: bar

    property real value: 0
    readonly property real fraction: Math.max(0, Math.min(1, value))

    implicitHeight: 4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.15)
    }
    Rectangle {
        objectName: "progressFill"
        height: parent.height
        radius: height / 2
        color: Theme.accent
        width: bar.width * bar.fraction
        Behavior on width { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
    }
}
