import QtQuick
import Qt5Compat.GraphicalEffects

// The alpha the backdrop is drawn through: it fades in from the left (clear at the edge, 8 % at
// 0.18 of the width, opaque from 0.52) and out towards the bottom (opaque to 0.3 of the height,
// 65 % at 0.62, 15 % at 0.86, clear from 0.96). Used as a mask source, not shown itself.
Item {
    id: mask

    Rectangle {
        id: across
        anchors.fill: parent
        visible: false
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
            GradientStop { position: 0.18; color: Qt.rgba(0, 0, 0, 0.08) }
            GradientStop { position: 0.52; color: Qt.rgba(0, 0, 0, 1) }
        }
    }

    Rectangle {
        id: down
        anchors.fill: parent
        visible: false
        gradient: Gradient {
            GradientStop { position: 0.3; color: Qt.rgba(0, 0, 0, 1) }
            GradientStop { position: 0.62; color: Qt.rgba(0, 0, 0, 0.65) }
            GradientStop { position: 0.86; color: Qt.rgba(0, 0, 0, 0.15) }
            GradientStop { position: 0.96; color: Qt.rgba(0, 0, 0, 0) }
        }
    }

    OpacityMask {
        anchors.fill: parent
        source: across
        maskSource: down
    }
}
