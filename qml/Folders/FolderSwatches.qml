import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Library

// One swatch per folder colour, in palette order; the chosen one wears a ring. `picked(id)`
// tells of a click; the owner decides what is chosen.
Row {
    id: swatches
    objectName: "folderSwatches"

    // The chosen colour id; a colour outside the palette rings none.
    property string chosen
    signal picked(string colorID)

    spacing: 9

    Repeater {
        model: FolderViews.palette
        AbstractButton {
            id: swatch
            required property var modelData
            readonly property bool ringed: modelData.id === swatches.chosen
            objectName: "swatch-" + modelData.id
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 22
            implicitHeight: 22
            background: null
            contentItem: Item {
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: swatch.modelData.color
                }
                // Drawn inside a frame 3 points larger on every side: 28 across, a 1 point gap.
                Rectangle {
                    objectName: "swatchRing"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    radius: 14
                    visible: swatch.ringed
                    color: "transparent"
                    border.width: 2
                    border.color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.6)
                }
            }
            onClicked: swatches.picked(modelData.id)
        }
    }
}
