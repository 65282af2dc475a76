import QtQuick
import Vantile.Design

// A label capsule, for genres and the like; filled, it is drawn inverted.
Rectangle {
    id: chip

    property string text
    property bool filled: false

    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 14
    radius: height / 2
    color: filled ? Theme.ink : Theme.card
    border.width: 1
    border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, filled ? 0 : 0.65)

    Text {
        id: label
        objectName: "chipLabel"
        anchors.centerIn: parent
        text: chip.text
        color: chip.filled ? Theme.background : Theme.ink
        font.pixelSize: 13
        font.weight: Font.Medium
    }
}
