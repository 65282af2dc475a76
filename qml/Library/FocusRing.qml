import QtQuick
import Vantile.Design

// The ring of the card under the keyboard cursor or under a drag: 3 points of ink inside a
// rounded outline that stands 4 points outside the card it is put in.
Rectangle {
    property bool shown: false
    anchors.fill: parent
    anchors.margins: -4
    radius: 15
    color: "transparent"
    border.width: 3
    border.color: Theme.ink
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
}
