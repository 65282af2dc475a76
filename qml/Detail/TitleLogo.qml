import QtQuick
import Vantile.Design

// Stand-in until the logo view is built: the title as bold text.
Text {
    property url url
    property string title
    property real maxHeight: 96
    property real maxWidth: 440
    text: title
    color: Theme.ink
    font.pixelSize: 40
    font.bold: true
}
