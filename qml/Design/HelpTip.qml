import QtQuick
import QtQuick.Controls
import Vantile.Design

// A control's help text, put inside the control:
//
//     HelpTip { text: "Rescan library"; delay: 700 }
//
// It shows while the pointer rests on the control (after `delay` ms) and goes away when the
// pointer leaves, on a click, wheel turn or key press, when the control is hidden, faded out
// or disabled, and while a menu or other popup is open in the window. `when` adds a condition
// of the site's own.
Item {
    id: help
    objectName: "helpTip"

    property string text
    property int delay: 0
    property bool when: true
    readonly property bool shown: tip.item !== null && tip.item.visible

    anchors.fill: parent

    HoverHandler { id: hover }

    HelpTipGate {
        id: gate
        item: help
        hovered: hover.hovered && help.when && help.text.length > 0
    }

    // Made while hovered only: lists of controls stay light.
    Loader {
        id: tip
        active: gate.hovered
        sourceComponent: ToolTip {
            parent: help
            text: help.text
            delay: help.delay
            visible: gate.open
        }
    }
}
