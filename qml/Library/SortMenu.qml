import QtQuick
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The capsule at the right of the browse header that shows and sets the sort order.
Item {
    id: sortMenu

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
                text: LibraryViews.sortLabel
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.ink
            }
        }
        MouseArea {
            objectName: "sortFaceArea"
            anchors.fill: parent
            onClicked: menu.visible ? menu.close() : menu.open()
        }
    }

    // Below the face, right edges aligned: the face keeps its right edge when a new order's name
    // changes its width, and so does the open menu.
    ThemedMenu {
        id: menu
        objectName: "sortMenu"
        parent: face
        x: face.width - width
        y: face.height + 4
        // A press on the face is its own: it closes the open menu.
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        Repeater {
            // The orders are always the same five: only their marks follow the store.
            model: LibraryViews.sortOrders
            ThemedMenuItem {
                required property int order
                required property string label
                required property string orderSymbol
                objectName: "sort-" + order
                text: label
                symbol: orderSymbol
                onTriggered: LibraryViews.chooseSortOrder(order)
            }
        }
    }
}
