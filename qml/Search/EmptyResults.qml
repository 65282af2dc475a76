import QtQuick
import Vantile.Design

// The card shown when nothing matches: what was searched and what a search covers, at the
// leading edge of a rounded card that spans the width.
Rectangle {
    id: card
    objectName: "emptyResults"

    property string term

    implicitHeight: column.implicitHeight + 56
    radius: 14
    color: Theme.card

    Column {
        id: column
        x: 28
        y: 28
        width: card.width - 56
        spacing: 8
        Text {
            objectName: "emptyTitle"
            width: parent.width
            text: "Nothing in your library matches \u201C" + card.term + "\u201D."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Math.round(15 * (Theme.crtLayout ? 1.2 : 1))
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Text {
            objectName: "emptyDetail"
            width: parent.width
            text: "Search covers titles, genres, cast and episode names."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.fontBody
            color: Theme.inkSecondary
        }
    }
}
