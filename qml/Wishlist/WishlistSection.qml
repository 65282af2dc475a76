import QtQuick
import Vantile.Design

// A titled section of the wishlist page: the title with its count on a capsule badge, then the
// section's content (the item that follows the header row).
Column {
    id: section

    property string title
    property int count: 0
    default property alias content: holder.data
    // Where the content starts, from the top of the section.
    readonly property real contentY: holder.y

    spacing: 14

    Row {
        objectName: "sectionHeader"
        spacing: 8
        Text {
            id: titleText
            objectName: "sectionTitle"
            text: section.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Rectangle {
            objectName: "sectionBadge"
            // On the title's first baseline.
            y: titleText.baselineOffset - badgeText.baselineOffset - 2
            width: badgeText.implicitWidth + 14
            height: badgeText.implicitHeight + 4
            radius: height / 2
            color: Theme.surface
            Text {
                id: badgeText
                objectName: "sectionCount"
                x: 7
                y: 2
                text: String(section.count)
                font.pixelSize: 11
                color: Theme.inkSecondary
            }
        }
    }

    Column {
        id: holder
        width: section.width
    }
}
