import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// The header's round icon button: a symbol in semibold ink, centred on a filled circle of the
// surface colour, with the press feedback and a tooltip.
AbstractButton {
    id: button

    property string symbol
    property real symbolSize: 13
    property real side: 34
    property color fill: Theme.surface
    property string help

    implicitWidth: side
    implicitHeight: side
    hoverEnabled: true

    contentItem: Item {}
    background: Rectangle {
        opacity: button.enabled ? 1 : 0.4
        radius: width / 2
        color: button.fill
        Text {
            anchors.centerIn: parent
            text: Icons.glyph(button.symbol)
            font.family: Icons.family
            font.pixelSize: button.symbolSize + 3
            font.weight: Font.DemiBold
            color: Theme.ink
        }
    }

    HelpTip { text: button.help; delay: 700 }

    PressableStyle { pressedScale: 0.96 }
}
