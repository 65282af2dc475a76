import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// One folder: its symbol, name over path (shortened in the middle), and a remove button.
Rectangle {
    id: row

    property string symbol: "folder.fill"
    property string folderName
    property string folderPath
    signal removeClicked()

    implicitHeight: Math.max(texts.implicitHeight, removeButton.implicitHeight) + 18
    radius: 9
    color: Theme.card

    Text {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: Icons.glyph(row.symbol)
        font.family: Icons.family
        font.pixelSize: 15
        color: Theme.inkSecondary
    }
    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: removeButton.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            objectName: "folderName"
            width: parent.width
            text: row.folderName
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.ink
            elide: Text.ElideRight
        }
        Text {
            objectName: "folderPath"
            width: parent.width
            text: row.folderPath
            font.pixelSize: 10
            color: Theme.inkSecondary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
    }
    AbstractButton {
        id: removeButton
        objectName: "removeFolderButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 18
        implicitHeight: 18
        contentItem: Text {
            text: Icons.glyph("minus.circle")
            font.family: Icons.family
            font.pixelSize: 15
            color: Theme.inkSecondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: removeButton.pressed ? 0.6 : 1
        }
        background: Item {}
        PressableStyle { pressedScale: 0.96 }
        onClicked: row.removeClicked()
    }
}
