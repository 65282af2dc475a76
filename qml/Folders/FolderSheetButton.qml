import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A button of the folder sheets' button row; the default one is drawn filled.
AbstractButton {
    id: button

    property bool primary: false

    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 12
    opacity: enabled ? 1 : 0.45
    contentItem: Item {}
    background: Rectangle {
        radius: 6
        color: button.primary ? Theme.ink : Theme.surface
        border.width: button.primary ? 0 : 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            font: Theme.fontBody
            color: button.primary ? Theme.background : Theme.ink
        }
    }
    PressableStyle { pressedScale: 0.96 }
}
