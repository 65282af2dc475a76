import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The appearance pills: System, Light, Dark; the selected one inverted.
Row {
    id: pane

    required property SettingsState settings

    spacing: 8

    Repeater {
        model: pane.settings.appearances

        AbstractButton {
            id: pill
            required property var modelData
            readonly property bool selected: pane.settings.appearance === modelData.raw

            objectName: "appearance." + modelData.raw
            implicitWidth: content.implicitWidth + 28
            implicitHeight: content.implicitHeight + 16
            contentItem: Item {}
            background: Rectangle {
                radius: height / 2
                color: pill.selected ? Theme.ink : Theme.card
                border.width: 1
                border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, pill.selected ? 0 : 0.4)
                Behavior on color { ColorAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 7
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph(pill.modelData.symbol)
                        font.family: Icons.family
                        font.pixelSize: 12
                        color: pill.selected ? Theme.background : Theme.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pill.modelData.label
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: pill.selected ? Theme.background : Theme.ink
                    }
                }
            }
            PressableStyle { pressedScale: 0.96 }
            onClicked: pane.settings.chooseAppearance(modelData.raw)
        }
    }
}
