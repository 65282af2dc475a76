import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Detail

// The header's wide picture: the backdrop framed by its stored focal point and zoom (the top
// 90 points lie under the window's bar), a grain vignette, the darkening of the light-on-dark
// variant, all drawn through BackdropMask. Takes no pointer input.
Item {
    id: backdrop
    objectName: "backdrop"

    property url url
    property real focal: 0.5
    property real zoom: 1
    property bool modern: false

    SurfaceEntrance {}

    Item {
        id: group
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask { maskSource: mask }

        Item {
            anchors.fill: parent
            clip: true
            RemoteImage {
                objectName: "backdropImage"
                anchors.fill: parent
                url: backdrop.url
                contentMode: RemoteImageItem.Fill
                focal: backdrop.focal
                zoom: backdrop.zoom
                hiddenTop: 90
            }
        }

        // Grain towards the edges: clear to 0.35 of 513 points from the middle, then denser.
        Item {
            objectName: "backdropGrain"
            anchors.fill: parent
            opacity: 0.85
            layer.enabled: true
            layer.effect: OpacityMask { maskSource: vignette }
            GrainOverlay { anchors.fill: parent }
        }
        RadialGradient {
            id: vignette
            anchors.fill: parent
            visible: false
            horizontalRadius: 513
            verticalRadius: 513
            gradient: Gradient {
                GradientStop { position: 0.35; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 0.75; color: Qt.rgba(0, 0, 0, 0.55) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 1) }
            }
        }

        Rectangle {
            objectName: "modernShade"
            anchors.fill: parent
            visible: backdrop.modern
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.34) }
                GradientStop { position: 0.42; color: Qt.rgba(0, 0, 0, 0.10) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.55) }
            }
        }
    }

    BackdropMask {
        id: mask
        anchors.fill: parent
        visible: false
    }
}
