import QtQuick

// The red "NEW" band across a card's top-right corner; it takes no clicks.
Item {
    id: sash
    property real cardWidth: parent ? parent.width : 0
    property real fontSize: 8
    property real barHeight: 20
    readonly property real w: cardWidth
    readonly property color red: Qt.rgba(0.86, 0.16, 0.16, 1)
    anchors.fill: parent

    Rectangle {
        x: 0.19 * sash.w
        y: 0.1 * sash.w + 2
        width: 1.25 * sash.w
        height: sash.barHeight
        rotation: 45
        color: "black"
        opacity: 0.12
    }
    Rectangle {
        objectName: "newBand"
        x: 0.19 * sash.w
        y: 0.1 * sash.w
        width: 1.25 * sash.w
        height: sash.barHeight
        rotation: 45
        color: sash.red
        Text {
            anchors.centerIn: parent
            text: qsTr("NEW")
            color: "white"
            font.pixelSize: sash.fontSize
            font.weight: Font.Black
            font.letterSpacing: 1.2
        }
    }
}
