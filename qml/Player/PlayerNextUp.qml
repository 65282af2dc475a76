import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Player

// The up-next card in an episode's last minute, 28 pt from the right edge and 104 pt above the
// bottom, with the countdown ring while autoplay is on.
Item {
    id: root
    objectName: "nextUp"

    required property UpNextState upNext

    // The press style owns the button's opacity; the holder fades.
    Item {
        id: holder
        objectName: "nextUpCard"
        readonly property bool shown: root.upNext.cardShown
        anchors.right: parent.right
        anchors.rightMargin: 28
        width: card.width
        height: card.height
        y: root.height - 104 - height + (shown ? 0 : 40)
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
        Behavior on y { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

        AbstractButton {
            id: card
            width: label.implicitWidth + 28
            height: label.implicitHeight + 18
            hoverEnabled: true
            HelpTip { text: root.upNext.helpText }
            onClicked: root.upNext.playNext()

            PressableStyle { pressedScale: 0.96 }

            background: Item {
                RectangularGlow {
                    anchors.fill: capsule
                    anchors.topMargin: 6
                    anchors.bottomMargin: -6
                    glowRadius: 7
                    spread: 0
                    color: Qt.rgba(0, 0, 0, 0.3)
                    cornerRadius: capsule.radius + glowRadius
                }
                Rectangle {
                    id: capsule
                    anchors.fill: parent
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.96)
                }
            }
            contentItem: Item {
                Row {
                    id: label
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Text {
                        objectName: "nextUpLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.upNext.cardLabel
                        color: "black"
                        font.pixelSize: 15
                        font.bold: true
                    }
                    NextUpRing {
                        anchors.verticalCenter: parent.verticalCenter
                        progress: root.upNext.ringProgress
                    }
                }
            }
        }
    }
}
