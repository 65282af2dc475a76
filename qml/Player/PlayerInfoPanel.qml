import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Player

// The information panel under the chrome: Info, Up Next and Commentary tabs on dark glass.
Item {
    id: panel
    objectName: "infoPanel"

    required property PlayerPresentation presentation
    property string titleText
    property string subtitleText
    property string initialTab: "Info"
    signal closeRequested()

    readonly property InfoPanelState info: InfoPanelState {
        presentation: panel.presentation
        title: panel.titleText
        subtitle: panel.subtitleText
        tab: panel.initialTab
    }

    implicitWidth: Math.min(900, parent ? parent.width : 900)
    implicitHeight: stack.implicitHeight

    RectangularGlow {
        anchors.fill: glass
        anchors.topMargin: 10
        anchors.bottomMargin: -10
        glowRadius: 12
        color: Qt.rgba(0, 0, 0, 0.35)
        cornerRadius: 20 + glowRadius
    }
    Rectangle {
        id: glass
        anchors.fill: parent
        radius: 20
        color: Qt.rgba(0.11, 0.11, 0.12, 0.72)
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.34)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.14)
        }
    }

    Column {
        id: stack
        width: parent.width

        Item {
            width: parent.width
            height: 30 + 24
            AbstractButton {
                objectName: "infoCloseButton"
                x: 16
                y: 14
                width: 30
                height: 30
                onClicked: panel.closeRequested()
                background: Rectangle { radius: 15; color: Qt.rgba(1, 1, 1, 0.16) }
                contentItem: Text {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: Icons.family
                    font.pixelSize: 16
                    font.bold: true
                    color: "white"
                    text: Icons.glyph("xmark")
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14 + 15 - height / 2
                spacing: 4
                Repeater {
                    model: panel.info.tabs
                    delegate: AbstractButton {
                        id: chip
                        required property string modelData
                        objectName: "tab " + modelData
                        readonly property bool selected: panel.info.tab === modelData
                        width: chipText.implicitWidth + 32
                        height: chipText.implicitHeight + 16
                        onClicked: panel.info.tab = modelData
                        background: Rectangle {
                            radius: height / 2
                            color: Qt.rgba(1, 1, 1, 0.18)
                            opacity: chip.selected ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
                        }
                        contentItem: Text {
                            id: chipText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: chip.modelData
                            color: Qt.rgba(1, 1, 1, chip.selected ? 1 : 0.6)
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: content.implicitHeight + 16
            Loader {
                id: content
                x: 16
                width: parent.width - 32
                sourceComponent: panel.info.tab === "Up Next" ? upNextTab
                               : panel.info.tab === "Commentary" ? commentaryTab : infoTab
            }
        }
    }

    component Notice: Text {
        width: parent ? parent.width : 0
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 13
        horizontalAlignment: Text.AlignLeft
    }

    Component {
        id: infoTab
        Row {
            spacing: 16
            Item {
                visible: panel.info.hasEntry
                width: 74
                height: 111
                layer.enabled: true
                layer.effect: OpacityMask { maskSource: Rectangle { width: 74; height: 111; radius: 8 } }
                RemoteImage { anchors.fill: parent; url: panel.info.posterURL }
            }
            Column {
                width: content.width - (panel.info.hasEntry ? 90 : 0)
                spacing: 5
                Text {
                    objectName: "headline"
                    width: parent.width
                    text: panel.info.headline
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: panel.info.overview
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 8
                    Text {
                        visible: panel.info.genre.length > 0
                        text: panel.info.genre
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.pixelSize: 11
                    }
                    Text {
                        visible: panel.info.runtime.length > 0
                        text: "· " + panel.info.runtime
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.pixelSize: 11
                    }
                    Text {
                        visible: panel.info.rating.length > 0
                        textFormat: Text.RichText
                        text: "· <span style=\"font-family:'" + Icons.family + "'\">" + Icons.glyph("star.fill") + "</span> " + panel.info.rating
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    Component {
        id: upNextTab
        Column {
            spacing: 6
            Notice {
                visible: panel.info.upNextNotice.length > 0
                text: panel.info.upNextNotice
            }
            Repeater {
                model: panel.info.upNextRows
                delegate: AbstractButton {
                    id: row
                    required property var modelData
                    width: content.width
                    height: 36
                    onClicked: panel.info.playEpisode(modelData.season, modelData.number)
                    background: Rectangle { radius: 8; color: Qt.rgba(1, 1, 1, 0.08) }
                    contentItem: Item {
                        Text {
                            x: 12
                            width: 54
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.code
                            color: Qt.rgba(1, 1, 1, 0.6)
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            font.family: "monospace"
                        }
                        Text {
                            x: 12 + 54 + 11
                            width: parent.width - x - 60
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.title
                            color: "white"
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.missing ? "missing" : Icons.glyph("play.circle.fill")
                            font.family: row.modelData.missing ? Qt.application.font.family : Icons.family
                            font.pixelSize: row.modelData.missing ? 10 : 18
                            color: Qt.rgba(1, 1, 1, row.modelData.missing ? 0.4 : 0.8)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: commentaryTab
        Column {
            spacing: 6
            Notice {
                visible: panel.info.commentaryNotice.length > 0
                text: panel.info.commentaryNotice
            }
            Repeater {
                model: panel.info.commentaryRows
                delegate: AbstractButton {
                    id: choice
                    required property var modelData
                    required property int index
                    objectName: "commentaryRow " + index
                    width: content.width
                    height: 36
                    onClicked: index === 0 ? panel.info.chooseMainAudio() : panel.info.chooseCommentary(modelData.id)
                    background: Rectangle { radius: 8; color: Qt.rgba(1, 1, 1, choice.modelData.selected ? 0.16 : 0.08) }
                    contentItem: Item {
                        Text {
                            x: 12
                            width: 20
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignHCenter
                            font.family: Icons.family
                            font.pixelSize: 15
                            color: Qt.rgba(1, 1, 1, 0.7)
                            text: Icons.glyph(choice.modelData.icon)
                        }
                        Text {
                            x: 12 + 20 + 11
                            width: parent.width - x - 40
                            anchors.verticalCenter: parent.verticalCenter
                            text: choice.modelData.label
                            color: "white"
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                        Text {
                            visible: choice.modelData.selected
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: Icons.family
                            font.pixelSize: 16
                            color: Qt.rgba(1, 1, 1, 0.9)
                            text: Icons.glyph("checkmark.circle.fill")
                        }
                    }
                }
            }
        }
    }
}
