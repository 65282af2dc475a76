import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design

// The key hint of the library pages, "←→↑↓ Move, return Open, esc Back" on a glass panel, for
// the bottom edge of a page (it keeps 34 points below itself). It rises 12 points into place
// while fading in and sinks while fading out (Motion.smooth); nothing shows while `showing` is
// false.
Item {
    id: hint

    property bool showing: false

    implicitWidth: panel.width
    implicitHeight: panel.height + 34
    visible: opacity > 0
    opacity: showing ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

    component KeyGroup: Row {
        property string cap
        property string label
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: capText.implicitWidth + 16
            height: capText.implicitHeight + 8
            radius: 6
            color: Theme.surface
            Text {
                id: capText
                anchors.centerIn: parent
                text: cap
                color: Theme.ink
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: label
            color: Theme.inkSecondary
            font: Theme.fontCaption
        }
    }

    Item {
        id: panel
        objectName: "hintPanel"
        width: keys.implicitWidth + 40
        height: keys.implicitHeight + 28
        y: hint.showing ? 0 : 12
        Behavior on y { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

        RectangularGlow {
            anchors.fill: glass
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            glowRadius: 10
            spread: 0
            cornerRadius: 18 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.18)
        }
        GlassPanel {
            id: glass
            anchors.fill: parent
            cornerRadius: 18
        }
        Row {
            id: keys
            anchors.centerIn: parent
            spacing: 16
            KeyGroup { cap: "←→↑↓"; label: "Move" }
            KeyGroup { cap: "return"; label: "Open" }
            KeyGroup { cap: "esc"; label: "Back" }
        }
    }
}
