import QtQuick
import Vantile.Design

// A symbol in white centred on a 30 x 30 circle of black at half opacity.
Rectangle {
    id: button
    property string symbol
    signal clicked()

    width: 30
    height: 30
    radius: 15
    color: Qt.rgba(0, 0, 0, 0.5)

    Text {
        anchors.centerIn: parent
        font.family: Icons.family
        font.pixelSize: 16
        color: "white"
        text: Icons.glyph(button.symbol)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
