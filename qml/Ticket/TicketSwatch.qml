import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Ticket

// One ink of the signing row: a 22-point circle of its colour with a faint edge, and the ring
// of the chosen ink 3 points outside it.
AbstractButton {
    id: swatch

    property string ink
    property color colour
    property bool chosen: false

    implicitWidth: 22
    implicitHeight: 22
    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    contentItem: Item {}
    background: Item {
        Rectangle {
            objectName: "swatchFace"
            anchors.fill: parent
            radius: width / 2
            color: swatch.colour
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.18)
        }
        Rectangle {
            objectName: "swatchRing"
            anchors.centerIn: parent
            width: parent.width + 6
            height: parent.height + 6
            radius: width / 2
            color: "transparent"
            border.width: swatch.chosen ? 2 : 0
            border.color: Theme.ink
            visible: swatch.chosen
        }
    }

    HelpTip {
        objectName: "swatchTip"
        text: TicketViews.inkTip(swatch.ink)
        delay: 500
    }
}
