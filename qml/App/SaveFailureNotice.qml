import QtQuick
import Vantile.Design

// One line at the foot of the main window while the library's changes cannot be saved, saying
// why; it goes once a save lands again.
Item {
    id: notice

    property string text

    readonly property real naturalWidth: 16 + icon.implicitWidth + 8 + label.implicitWidth + 18
    visible: text.length > 0
    width: parent ? Math.min(naturalWidth, parent.width - 48) : naturalWidth
    height: Math.max(icon.implicitHeight, label.implicitHeight) + 16

    GlassPanel {
        anchors.fill: parent
        cornerRadius: height / 2
        border.color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.45)
    }
    Text {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: Icons.glyph("exclamationmark.triangle.fill")
        font.family: Icons.family
        font.pixelSize: 14
        color: Theme.warning
    }
    Text {
        id: label
        objectName: "saveFailureText"
        x: icon.x + icon.implicitWidth + 8
        width: notice.width - x - 18
        anchors.verticalCenter: parent.verticalCenter
        text: notice.text
        elide: Text.ElideRight
        font: Theme.fontBody
        color: Theme.ink
    }
}
