import QtQuick

// The orange "WATCH LATER" band across a card's top-left corner; it takes no clicks.
Item {
    id: sash
    property real cardWidth: parent ? parent.width : 0
    readonly property real w: cardWidth
    anchors.fill: parent

    Rectangle {
        x: -0.44 * sash.w + 0.0
        y: 0.1 * sash.w + 2
        width: 1.25 * sash.w
        height: 20
        rotation: -45
        color: "black"
        opacity: 0.12
    }
    Rectangle {
        objectName: "watchLaterBand"
        x: -0.44 * sash.w
        y: 0.1 * sash.w
        width: 1.25 * sash.w
        height: 20
        rotation: -45
        color: Qt.rgba(0.95, 0.51, 0.13, 1)
        Text {
            anchors.centerIn: parent
            text: qsTr("WATCH LATER")
            color: "white"
            font.pixelSize: 8
            font.weight: Font.Black
            font.letterSpacing: 0.6
        }
    }
}
