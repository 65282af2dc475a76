import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Library

// Wraps a title card of the browse grid: hides the card whose title is in flight, reports its
// frame as the landing target and draws the glow after landing.
Item {
    id: slot

    property string entryID
    default property alias content: holder.data

    readonly property bool inFlight: ArrivalController.inFlightID !== undefined
                                     && ArrivalController.inFlightID === entryID
    readonly property bool glowing: ArrivalController.glowEntryID !== undefined
                                    && ArrivalController.glowEntryID === entryID
    readonly property color red: Qt.rgba(0.86, 0.16, 0.16, 1)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "landingHolder"
        anchors.fill: parent
        // The flying poster stands in for the card; it fades out as the flight starts and is
        // back at once when the title lands.
        opacity: slot.inFlight ? 0 : 1
        Behavior on opacity {
            enabled: slot.inFlight
            NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
    }

    // The card's frame in window coordinates, every frame while its title flies (scrolling and
    // relayout move it without telling the card).
    FrameAnimation {
        running: slot.inFlight && slot.visible
        onTriggered: slot.reportFrame()
    }
    onInFlightChanged: if (inFlight) reportFrame()

    function reportFrame() {
        if (!inFlight || !Window.window)
            return
        const at = slot.mapToItem(null, 0, 0)
        ArrivalController.reportTargetFrame(Qt.rect(at.x, at.y, slot.width, slot.height))
    }

    // The glow: a red stroke with two soft glows around it, laid behind the card so only the
    // part outside its edge shows.
    Item {
        id: glow
        objectName: "landingGlow"
        anchors.fill: parent
        z: -1
        visible: opacity > 0
        opacity: slot.glowing ? 1 : 0
        Behavior on opacity {
            enabled: !slot.glowing
            NumberAnimation { duration: 500; easing.type: Easing.OutQuad }
        }

        // Made only while the glow shows: the cards at rest carry no effect.
        Loader {
            anchors.fill: parent
            active: glow.visible
            sourceComponent: Item {
                RectangularGlow {
                    anchors.fill: parent
                    glowRadius: 36
                    cornerRadius: 12 + glowRadius
                    color: Qt.rgba(slot.red.r, slot.red.g, slot.red.b, 0.45)
                }
                RectangularGlow {
                    anchors.fill: parent
                    glowRadius: 18
                    cornerRadius: 12 + glowRadius
                    color: Qt.rgba(slot.red.r, slot.red.g, slot.red.b, 0.75)
                }
            }
        }
    }

    Rectangle {
        objectName: "landingStroke"
        anchors.fill: parent
        visible: glow.visible
        opacity: glow.opacity
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(slot.red.r, slot.red.g, slot.red.b, 0.9)
    }
}
