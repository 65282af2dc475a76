import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A help text shown exactly as given (never read as markup), under the control it sits in, on the
// same terms as HelpTip: while the pointer rests on the control, put away by a click or a key.
Item {
    id: help
    objectName: "noticeTip"

    property string text
    property int delay: 500
    readonly property bool shown: tip.item !== null && tip.item.visible

    anchors.fill: parent

    HoverHandler { id: hover }

    HelpTipGate {
        id: gate
        item: help
        hovered: hover.hovered && help.text.length > 0
    }

    Loader {
        id: tip
        active: gate.hovered
        sourceComponent: ToolTip {
            id: toolTip
            parent: help
            y: help.height + 6
            width: Math.min(implicitWidth, 360 + leftPadding + rightPadding)
            delay: help.delay
            visible: gate.open
            text: help.text
            contentItem: Text {
                objectName: "noticeTipText"
                text: toolTip.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: toolTip.font
                color: toolTip.palette.toolTipText
            }
        }
    }
}
