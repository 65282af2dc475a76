import QtQuick
import Vantile.Design

// The dark "AWAITING FILE" band along the bottom of a wishlist card; it takes no clicks.
Item {
    id: banner
    property real fontSize: 9
    anchors.fill: parent

    Rectangle {
        objectName: "awaitingBand"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: content.implicitHeight + 1.4 * banner.fontSize
        color: Qt.rgba(0, 0, 0, 0.62)
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("clock")
                font.family: Icons.family
                font.pixelSize: banner.fontSize + 1
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("AWAITING FILE")
                color: "white"
                font.pixelSize: banner.fontSize
                font.weight: Font.Black
                font.letterSpacing: 0.8
            }
        }
    }
}
