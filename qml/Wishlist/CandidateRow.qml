import QtQuick
import QtQuick.Controls.Basic as Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design

// One catalogue hit in the add box: its poster, title, year, kind and catalogue, and the Add
// button that turns to "Added" (and can no longer be pressed) once the hit is on the wishlist.
Item {
    id: row
    objectName: "candidateRow"

    property string title
    property string year
    property string kindLabel
    property string sourceLabel
    property string poster
    property bool added: false
    signal addClicked()

    implicitHeight: 51 + 16

    Item {
        id: posterFrame
        objectName: "candidatePoster"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 51
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: posterFrame.width; height: posterFrame.height; radius: 5 }
        }
        RemoteImage {
            anchors.fill: parent
            url: row.poster
            contentMode: RemoteImageItem.Fill
        }
    }

    Column {
        anchors.left: posterFrame.right
        anchors.leftMargin: 12
        anchors.right: addButton.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "candidateTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Row {
            objectName: "candidateMeta"
            spacing: 6
            Text {
                visible: row.year.length > 0
                text: row.year
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.inkSecondary
            }
            Text {
                text: row.kindLabel
                font.pixelSize: 11
                color: Theme.inkSecondary
            }
            Text {
                visible: row.sourceLabel.length > 0
                text: "·"
                font.pixelSize: 11
                color: Theme.inkSecondary
            }
            Text {
                visible: row.sourceLabel.length > 0
                text: row.sourceLabel
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.inkSecondary
            }
        }
    }

    Controls.AbstractButton {
        id: addButton
        objectName: "addButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        enabled: !row.added
        text: row.added ? "Added" : "Add"
        implicitWidth: label.implicitWidth + 20
        implicitHeight: label.implicitHeight + 10
        contentItem: Item {}
        background: Rectangle {
            radius: height / 2
            color: row.added ? Theme.surface : Theme.ink
            Behavior on color { ColorAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            Row {
                id: label
                anchors.centerIn: parent
                spacing: 4
                readonly property color tint: row.added ? Theme.inkSecondary : Theme.background
                Text {
                    objectName: "addSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Icons.glyph(row.added ? "checkmark" : "plus")
                    font.family: Icons.family
                    font.pixelSize: 11
                    color: label.tint
                }
                Text {
                    objectName: "addLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: addButton.text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: label.tint
                }
            }
        }
        onClicked: row.addClicked()
        PressableStyle { pressedScale: 0.96 }
    }
}
