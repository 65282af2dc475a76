import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Player

// The bar along the top of the player: close, the titles, "About this title" with the
// information panel under the bar, and "Keep browsing". It shows when the pointer moves over
// the window (the chrome covers it) and fades 3 s after the last movement; it stays drawn while
// the panel is open. Hover is not movement: Qt Quick hovers a resting pointer again whenever the
// scene under it changes, which a playing video does with every frame.
Item {
    id: chrome
    objectName: "playerChrome"

    property PlayerPresentation presentation
    property string titleText
    property string subtitleText
    property alias chromeState: chromeState
    readonly property bool shown: chromeState.visible

    signal keepBrowsing()
    signal closeRequested()

    ChromeState { id: chromeState }
    function wake() { chromeState.wake() }
    Component.onCompleted: chromeState.wake()

    MouseMoveMonitor {
        onMoved: chromeState.wake()
    }

    Item {
        id: column
        anchors.fill: parent
        opacity: chromeState.visible || chromeState.infoShown ? 1 : 0
        enabled: chromeState.visible
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        Item {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            height: row.height + 36

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }

            Item {
                id: row
                x: 18
                y: 18
                width: parent.width - 36
                height: Math.max(30, titles.implicitHeight, keep.height)

                RoundButton {
                    id: closeButton
                    objectName: "closeButton"
                    symbol: "xmark"
                    onClicked: chrome.closeRequested()
                }

                Column {
                    id: titles
                    x: closeButton.width + 12
                    spacing: 2
                    width: infoButton.x - 12 - x
                    layer.enabled: true
                    layer.effect: DropShadow {
                        radius: 8
                        samples: 17
                        color: Qt.rgba(0, 0, 0, 0.7)
                        horizontalOffset: 0
                        verticalOffset: 0
                    }
                    Text {
                        width: parent.width
                        text: chrome.titleText
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        width: parent.width
                        visible: chrome.subtitleText.length > 0
                        text: chrome.subtitleText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                RoundButton {
                    id: infoButton
                    objectName: "infoButton"
                    x: keep.x - 12 - width
                    symbol: "info.circle"
                    onClicked: chromeState.toggleInfo()
                    HelpTip { text: "About this title" }
                }

                AbstractButton {
                    id: keep
                    objectName: "keepBrowsingButton"
                    x: row.width - width
                    width: keepRow.implicitWidth + 28
                    height: keepRow.implicitHeight + 16
                    hoverEnabled: true
                    HelpTip { text: "Shrink to a floating window and carry on browsing" }
                    onClicked: chrome.keepBrowsing()
                    background: Rectangle {
                        radius: height / 2
                        color: Qt.rgba(0, 0, 0, 0.5)
                        border.color: Qt.rgba(1, 1, 1, 0.18)
                        border.width: 0.5
                    }
                    contentItem: Item {
                        Row {
                            id: keepRow
                            anchors.centerIn: parent
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                font.family: Icons.family
                                font.pixelSize: 14
                                color: "white"
                                text: Icons.glyph("rectangle.on.rectangle")
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Keep browsing"
                                color: "white"
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }
        }

        Loader {
            id: infoLoader
            objectName: "infoLoader"
            // At most 900 wide, centred between insets of 18.
            width: Math.min(900, parent.width - 36)
            x: (parent.width - width) / 2
            y: bar.height + (chromeState.infoShown ? 0 : -24)
            active: chromeState.infoShown || opacity > 0
            opacity: chromeState.infoShown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
            Behavior on y { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
            sourceComponent: PlayerInfoPanel {
                width: infoLoader.width
                presentation: chrome.presentation
                titleText: chrome.titleText
                subtitleText: chrome.subtitleText
                initialTab: chromeState.initialTab
                onCloseRequested: chromeState.infoShown = false
            }
        }
    }
}
