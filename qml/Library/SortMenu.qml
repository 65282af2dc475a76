import QtQuick
import QtQuick.Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The capsule at the right of the browse header that shows and sets the sort order.
Item {
    id: sortMenu

    readonly property var orders: LibraryViews.revision < 0 ? null : LibraryViews.sortOrders()
    property alias menu: menu

    implicitWidth: face.width
    implicitHeight: face.height

    Rectangle {
        id: face
        objectName: "sortFace"
        width: faceRow.implicitWidth + 24
        height: faceRow.implicitHeight + 14
        radius: height / 2
        color: Theme.surface
        Row {
            id: faceRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("arrow.up.arrow.down")
                font.family: Icons.family
                font.pixelSize: 13
                color: Theme.ink
            }
            Text {
                objectName: "sortLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: LibraryViews.revision < 0 ? "" : LibraryViews.sortLabel()
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.ink
            }
        }
        MouseArea { anchors.fill: parent; onClicked: menu.popup(face, 0, face.height + 4) }
    }

    Menu {
        id: menu
        objectName: "sortMenu"
        Repeater {
            model: sortMenu.orders
            MenuItem {
                required property var modelData
                objectName: "sort-" + modelData.order
                text: modelData.label
                icon.name: ""
                contentItem: Row {
                    spacing: 8
                    Text {
                        width: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph(modelData.symbol)
                        font.family: Icons.family
                        font.pixelSize: 14
                        color: Theme.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        font.pixelSize: 13
                        color: Theme.ink
                    }
                }
                onTriggered: LibraryViews.chooseSortOrder(modelData.order)
            }
        }
    }
}
