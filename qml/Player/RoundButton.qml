import QtQuick
import QtQuick.Controls
import Vantile.Design

// A symbol in white centred on a 30 x 30 circle of black at half opacity; no bezel.
AbstractButton {
    id: button
    property string symbol

    width: 30
    height: 30
    background: Rectangle {
        radius: button.width / 2
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Icons.family
        font.pixelSize: 16
        font.bold: true
        color: "white"
        text: Icons.glyph(button.symbol)
    }
}
