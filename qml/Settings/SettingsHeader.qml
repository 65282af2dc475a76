import QtQuick
import Vantile.Design

// A section's heading: its title over a one-line description, with 6 points below.
Column {
    id: header

    property string title
    property string description

    width: parent ? parent.width : implicitWidth
    spacing: 2
    bottomPadding: 6

    Text {
        objectName: "sectionTitle"
        text: header.title
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.ink
    }
    Text {
        objectName: "sectionDescription"
        width: parent.width
        text: header.description
        font: Theme.fontCaption
        color: Theme.inkSecondary
        wrapMode: Text.WordWrap
    }
}
