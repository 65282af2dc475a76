import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A button of the ticket's views: its label on a rounded face (filled with the ink colour for
// the window's main action), shrinking to 0.96 while pressed.
AbstractButton {
    id: button

    property bool primary: false

    implicitWidth: Math.max(label.implicitWidth + 28, 64)
    implicitHeight: 34
    focusPolicy: Qt.TabFocus
    font.pixelSize: 13
    font.weight: Font.DemiBold

    contentItem: Item {}
    background: Rectangle {
        radius: 10
        color: button.primary ? Theme.ink : Theme.surface
        opacity: button.enabled ? 1 : 0.55
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent

        Text {
            id: label
            objectName: "buttonLabel"
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.primary ? Theme.background : Theme.ink
            opacity: button.enabled ? 1 : 0.6
        }
    }
    PressableStyle { pressedScale: 0.96 }
}
