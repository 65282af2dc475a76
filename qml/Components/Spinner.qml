import QtQuick
import Vantile.Design

// A small indeterminate circular progress indicator: twelve spokes in the ink colour, fading
// round the circle, turning while `running`.
Item {
    id: spinner

    property bool running: true
    property color color: Theme.ink

    implicitWidth: 16
    implicitHeight: 16

    Item {
        id: wheel
        anchors.centerIn: parent
        width: Math.min(spinner.width, spinner.height)
        height: width

        Repeater {
            model: 12
            Rectangle {
                required property int index
                x: (wheel.width - width) / 2
                y: 0
                width: Math.max(1.5, wheel.width * 0.11)
                height: wheel.height * 0.28
                radius: width / 2
                color: spinner.color
                opacity: 0.18 + 0.82 * index / 11
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: wheel.height / 2
                    angle: index * 30
                }
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
}
