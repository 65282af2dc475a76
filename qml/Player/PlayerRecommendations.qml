import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Player

// "Watch next": up to three films in a film's last five minutes, 28 pt from the left edge and
// 104 pt above the bottom.
Item {
    id: root
    objectName: "recommendations"

    required property UpNextState upNext

    Item {
        id: holder
        readonly property bool shown: root.upNext.suggestionsShown
        x: 28
        y: root.height - 104 - height + (shown ? 0 : 40)
        width: panel.width
        height: panel.height
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

        RectangularGlow {
            anchors.fill: panel
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            glowRadius: 8
            color: Qt.rgba(0, 0, 0, 0.35)
            cornerRadius: 16 + glowRadius
        }
        Rectangle {
            id: panel
            objectName: "recommendationsPanel"
            width: column.implicitWidth + 32
            height: column.implicitHeight + 32
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.62)

            Column {
                id: column
                x: 16
                y: 16
                spacing: 12
                Text {
                    text: "Watch next"
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
                Row {
                    spacing: 14
                    Repeater {
                        model: root.upNext.picks
                        delegate: AbstractButton {
                            id: tile
                            required property var modelData
                            width: 96
                            height: tileColumn.implicitHeight
                            hoverEnabled: true
                            HelpTip { text: tile.modelData.title }
                            onClicked: root.upNext.playPick(tile.modelData.id)
                            PressableStyle { pressedScale: 0.96 }
                            contentItem: Column {
                                id: tileColumn
                                spacing: 5
                                Item {
                                    width: 96
                                    height: 96 / 0.667
                                    layer.enabled: true
                                    layer.effect: OpacityMask {
                                        maskSource: Rectangle { width: 96; height: 96 / 0.667; radius: 8 }
                                    }
                                    RemoteImage {
                                        anchors.fill: parent
                                        url: tile.modelData.poster
                                    }
                                }
                                Text {
                                    width: 96
                                    text: tile.modelData.title
                                    color: "white"
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    width: 96
                                    visible: text.length > 0
                                    text: tile.modelData.detail
                                    color: Qt.rgba(1, 1, 1, 0.65)
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
