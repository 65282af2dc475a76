import QtQuick
import Vantile.Design

// One line of facts about a title, piece after piece: texts in the secondary ink, symbols in the
// star colour, warnings in the warning colour (pieces as HeroFacts.metaPieces gives them).
// Limited to one line: what does not fit is cut off at the end.
Item {
    id: line
    objectName: "metaLine"

    property var pieces: []

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    clip: row.implicitWidth > width

    Row {
        id: row
        spacing: 7
        Repeater {
            model: line.pieces
            Text {
                required property var modelData
                objectName: "metaPiece"
                readonly property bool isSymbol: modelData.role === "symbol"
                readonly property bool isWarning: modelData.role === "warning"
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                text: isSymbol ? Icons.glyph(modelData.text) : modelData.text
                textFormat: Text.PlainText
                // The star: 10 points of symbol, which the icon font draws a little smaller.
                font: isSymbol ? Qt.font({ family: Icons.family, pixelSize: 11 }) : Theme.fontBody
                color: isSymbol ? Theme.star : isWarning ? Theme.warning : Theme.inkSecondary
            }
        }
    }
}
