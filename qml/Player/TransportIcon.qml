import QtQuick
import Vantile.Design

// A slot's symbol: full when its slot is lit, faint when another is.
Text {
    property string symbol
    property int index
    property var lit: null
    anchors.centerIn: parent
    font.family: Icons.family
    font.pixelSize: 18
    color: "white"
    opacity: lit === null ? 0.9 : (lit === index ? 1.0 : 0.4)
    text: Icons.glyph(symbol)
}
