import QtQuick
import Vantile.Design

// A number whose digits roll when it changes: each digit that differs slides up and out as the
// new one comes up from below (the same way whether the number grows or shrinks). Digits that
// join or leave as the number's length changes come up from below too. Nothing moves when it
// first shows.
Row {
    id: count

    property string text
    property font font
    property color color
    property bool ready: false

    Component.onCompleted: ready = true

    Repeater {
        model: count.text.length
        delegate: Item {
            id: slot
            required property int index
            readonly property string digit: count.text.charAt(index)
            property string current
            property string previous
            property real roll: 1 // 0: the previous digit in place, 1: the current one in place
            width: shown.implicitWidth
            height: shown.implicitHeight
            clip: true

            Text {
                objectName: "previousDigit"
                y: -slot.roll * slot.height
                opacity: 1 - slot.roll
                visible: slot.roll < 1
                text: slot.previous
                font: count.font
                color: count.color
            }
            Text {
                id: shown
                objectName: "digit"
                y: (1 - slot.roll) * slot.height
                opacity: slot.roll
                text: slot.current
                font: count.font
                color: count.color
            }
            NumberAnimation {
                id: rolling
                target: slot
                property: "roll"
                from: 0
                to: 1
                duration: Motion.smooth.duration
                easing: Motion.smooth.easing
            }
            function rollFrom(from) {
                previous = from;
                current = digit;
                if (Motion.damped) {
                    rolling.stop();
                    roll = 1;
                } else {
                    rolling.restart();
                }
            }
            onDigitChanged: if (digit !== current) rollFrom(current)
            Component.onCompleted: {
                if (count.ready) rollFrom("");
                else current = digit;
            }
        }
    }
}
