import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// That titles wait in the new-arrivals box; a click leads to the grid of all titles, where the
// box is.
Rectangle {
    id: banner

    readonly property int count: LibraryViews.pendingArrivalCount
    property bool hovering: hover.hovered

    implicitHeight: row.implicitHeight + 32
    radius: 14
    color: Theme.card
    border.width: 0.5
    border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, hovering ? 0.14 : 0.06)

    HoverHandler { id: hover }

    Row {
        id: row
        x: 16
        y: 16
        width: banner.width - 32
        spacing: 14
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: box.implicitWidth
            height: box.implicitHeight
            Text {
                id: box
                text: Icons.glyph("shippingbox.fill")
                font.family: Icons.family
                font.pixelSize: 22
                color: Qt.rgba(0.76, 0.58, 0.36, 1)
            }
            Rectangle {
                objectName: "arrivalsBadge"
                x: box.width - width + 9
                y: -7
                width: Math.max(height, badge.implicitWidth + 10)
                height: badge.implicitHeight + 2
                radius: height / 2
                color: Qt.rgba(0.86, 0.16, 0.16, 1)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: qsTr("%1").arg(banner.count)
                    font.pixelSize: 10
                    font.bold: true
                    color: "white"
                }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - box.width - chevron.width - 2 * row.spacing
            spacing: 3
            Text {
                objectName: "arrivalsTitle"
                text: banner.count === 1 ? qsTr("A new arrival is waiting") : qsTr("%1 new arrivals are waiting").arg(banner.count)
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.ink
            }
            Text {
                width: parent.width
                text: qsTr("Something from your Watch Later list turned up. Open the box in your library.")
                font: Theme.fontCaption
                color: Theme.inkSecondary
                elide: Text.ElideRight
            }
        }
        Text {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph("chevron.right")
            font.family: Icons.family
            font.pixelSize: 14
            color: Theme.inkSecondary
        }
    }

    MouseArea {
        objectName: "arrivalsArea"
        anchors.fill: parent
        onClicked: LibraryViews.chooseFilter(LibraryViews.filterOf(Library.All))
    }
}
