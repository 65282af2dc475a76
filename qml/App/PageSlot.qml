import QtQuick
import Vantile.Design

// One kind of page in the root view's page area. It stays loaded while shown (so a browse page
// keeps its state from one filter to the next), comes in with a fade and a shift from
// (insertX, insertY), and goes with a fade (and removeY).
Loader {
    id: slot

    property bool shown: false
    property real insertX: 0
    property real insertY: 0
    property real removeY: 0
    property real shift: 0 // 1 at the insertion offset, 0 at rest

    active: shown || opacity > 0.001
    visible: opacity > 0.001
    opacity: shown ? 1 : 0
    transform: Translate {
        x: slot.shown ? slot.insertX * slot.shift : 0
        y: slot.shown ? slot.insertY * slot.shift : slot.removeY * (1 - slot.opacity)
    }
    Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
    NumberAnimation on shift {
        id: settle
        running: false
        from: 1
        to: 0
        duration: Motion.smooth.duration
        easing: Motion.smooth.easing
    }
    onShownChanged: if (shown) settle.restart()
}
