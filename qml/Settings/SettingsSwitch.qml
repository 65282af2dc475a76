import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A labelled switch: the label at the leading edge, the switch at the trailing one.
Switch {
    id: control

    width: parent ? parent.width : implicitWidth
    padding: 0
    spacing: 12
    font.pixelSize: 13

    indicator: Rectangle {
        implicitWidth: 32
        implicitHeight: 18
        x: control.width - width
        y: (control.height - height) / 2
        radius: height / 2
        opacity: control.enabled ? 1 : 0.45
        color: control.checked ? Qt.rgba(0.23, 0.46, 0.94, 1) : Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.18)
        Behavior on color { ColorAnimation { duration: Motion.snappy.duration } }
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"
            Behavior on x { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
        }
    }
    contentItem: Text {
        rightPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.ink
        opacity: control.enabled ? 1 : 0.45
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
