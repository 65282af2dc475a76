import QtQuick
import Vantile.Design
import Vantile.Library

// A browse page as the grid lays it out for the arrivals box: a header band, rows of title
// cards each in its landing slot, the box docked over the bottom edge and the flight layer over
// everything. `ids` are the titles the grid lists; `clicks` counts clicks that reach the page
// beneath the box.
Rectangle {
    id: scene

    property var ids: []
    property var titles: ({})
    property int clicks: 0
    property alias dock: dock

    color: Theme.background

    MouseArea {
        objectName: "beneath"
        anchors.fill: parent
        onClicked: scene.clicks += 1
    }

    Text {
        x: 32
        y: 18
        text: "Everything"
        font.pixelSize: 28
        font.weight: Font.Bold
        color: Theme.ink
    }

    Flow {
        x: 32
        y: 80
        width: parent.width - 64
        spacing: 32

        Repeater {
            model: scene.ids
            delegate: ArrivalLandingSlot {
                required property string modelData
                objectName: "slot:" + modelData
                entryID: modelData
                width: 177
                height: 265

                Rectangle {
                    width: 177
                    height: 265
                    radius: 12
                    color: Theme.surface
                    border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.08)
                    Text {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 12
                        text: scene.titles[modelData] || modelData
                        wrapMode: Text.Wrap
                        font: Theme.fontCardTitle
                        color: Theme.ink
                    }
                }
            }
        }
    }

    ArrivalDock {
        id: dock
        objectName: "dock"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
    }

    ArrivalFlightLayer {
        objectName: "flightLayer"
    }
}
