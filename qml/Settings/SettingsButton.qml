import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A bordered push button of the panes, with an optional symbol before its title.
AbstractButton {
    id: button

    property string symbol
    property real pressedScale: 0.96

    implicitWidth: row.implicitWidth + 22
    implicitHeight: Math.max(24, row.implicitHeight + 8)
    font: Theme.fontBody

    contentItem: Item {}
    background: Rectangle {
        radius: 6
        color: Theme.card
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.16 : 0.14)
        opacity: button.enabled ? 1 : 0.5

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            Text {
                visible: button.symbol.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: visible ? Icons.glyph(button.symbol) : ""
                font.family: Icons.family
                font.pixelSize: 13
                color: Theme.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: Theme.ink
            }
        }
    }
    PressableStyle { pressedScale: button.pressedScale }
}
