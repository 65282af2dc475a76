import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design

// The header's backing: a translucent band (an opaque one of the page colour in the CRT
// layout) that fades out over its lower 38 %. Takes no pointer input.
Item {
    id: glass

    Rectangle {
        id: fill
        anchors.fill: parent
        visible: false
        color: Theme.crtLayout ? Theme.background : Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.55)
    }
    LinearGradient {
        id: mask
        anchors.fill: parent
        visible: false
        start: Qt.point(0, 0)
        end: Qt.point(0, height)
        gradient: Gradient {
            GradientStop { position: 0; color: "white" }
            GradientStop { position: 0.62; color: "white" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    OpacityMask {
        objectName: "headerGlassFill"
        anchors.fill: parent
        source: fill
        maskSource: mask
    }
}
