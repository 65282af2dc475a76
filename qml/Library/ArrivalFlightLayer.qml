import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Library

// The full-window overlay that flies a new arrival's poster into the grid: from the page's
// hand-off rectangle to the card's frame, arcing up, tilting and settling, then lands it. Its
// coordinates are the window's; it takes no events.
Item {
    id: flightLayer

    // The flight being drawn: {id, from, to, url}, or null.
    property var flight: null
    property real elapsed: 0
    readonly property bool reduce: Motion.reduceMotion
    readonly property var pose: ArrivalFlightPath.pose(elapsed, reduce)
    readonly property var cardFrame: flight ? ArrivalFlightPath.card(pose, flight.from, flight.to) : null
    readonly property color red: Qt.rgba(0.86, 0.16, 0.16, 1)

    anchors.fill: parent
    enabled: false
    z: 1000

    Connections {
        target: ArrivalController
        function onTargetFrameChanged() { flightLayer.start() }
        function onFlightLanded(id) {
            if (flightLayer.flight && flightLayer.flight.id === id)
                flightLayer.flight = null
        }
    }

    function start() {
        const target = ArrivalController.targetFrame
        const handoff = ArrivalController.handoff
        if (target === undefined || target === null || handoff === undefined || handoff === null)
            return
        // A poster already flying keeps its landing frame.
        if (flight)
            return
        const origin = flightLayer.mapFromItem(null, 0, 0)
        const shift = r => Qt.rect(r.x + origin.x, r.y + origin.y, r.width, r.height)
        flight = {
            id: handoff.id,
            from: shift(handoff.rect),
            to: shift(target),
            url: ArrivalFlightPath.posterFor(null, handoff.id)
        }
        elapsed = 0
        tracks.restart()
        ArrivalController.finishFlightAfter(ArrivalFlightPath.landingDelayMs(reduce), flight.id)
    }

    NumberAnimation {
        id: tracks
        target: flightLayer
        property: "elapsed"
        from: 0
        to: ArrivalFlightPath.duration(flightLayer.reduce)
        duration: ArrivalFlightPath.duration(flightLayer.reduce) * 1000
    }

    Item {
        id: card
        objectName: "flyingPoster"
        visible: flightLayer.flight !== null
        x: flightLayer.cardFrame ? flightLayer.cardFrame.x : 0
        y: flightLayer.cardFrame ? flightLayer.cardFrame.y : 0
        width: flightLayer.cardFrame ? flightLayer.cardFrame.width : 0
        height: flightLayer.cardFrame ? flightLayer.cardFrame.height : 0
        transform: [
            Scale {
                origin.x: card.width / 2
                origin.y: card.height / 2
                xScale: flightLayer.pose.settle
                yScale: flightLayer.pose.settle
            },
            Rotation {
                origin.x: card.width / 2
                origin.y: card.height / 2
                angle: flightLayer.pose.tilt
            }
        ]

        RectangularGlow {
            objectName: "flightShadow"
            x: 0
            y: flightLayer.cardFrame ? flightLayer.cardFrame.shadowOffset : 0
            width: card.width
            height: card.height
            glowRadius: flightLayer.cardFrame ? flightLayer.cardFrame.shadowRadius : 4
            cornerRadius: 12 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.22)
        }

        Item {
            id: face
            anchors.fill: parent
            layer.enabled: card.visible
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: face.width
                    height: face.height
                    radius: 12
                }
            }

            RemoteImage {
                anchors.fill: parent
                url: flightLayer.flight && flightLayer.flight.url ? flightLayer.flight.url : ""
            }

            // The NEW band across the top-right corner, fading in along the way.
            Item {
                anchors.fill: parent
                opacity: flightLayer.pose.t
                Rectangle {
                    readonly property real w: card.width
                    width: 1.25 * w
                    height: 20
                    x: 0.815 * w - width / 2
                    y: 10 + 0.1 * w - height / 2
                    rotation: 45
                    color: flightLayer.red
                    Text {
                        anchors.centerIn: parent
                        text: "NEW"
                        font.pixelSize: 8
                        font.weight: Font.Black
                        font.letterSpacing: 1.2
                        color: "white"
                    }
                }
            }
        }
    }
}
