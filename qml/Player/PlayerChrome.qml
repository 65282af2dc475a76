import QtQuick
import Vantile.Design

// The bar along the top of the player: close, the titles, and "Keep browsing". It shows when the
// pointer moves over it and fades 3 s after the last movement.
Item {
    id: chrome
    objectName: "playerChrome"

    property string titleText
    property string subtitleText
    property bool shown: true

    signal keepBrowsing()
    signal closeRequested()

    function wake() {
        shown = true
        hideTimer.restart()
    }

    Component.onCompleted: wake()

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: chrome.shown = false
    }

    HoverHandler {
        onPointChanged: if (hovered) chrome.wake()
        onHoveredChanged: if (hovered) chrome.wake()
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: row.implicitHeight + 36
        opacity: chrome.shown ? 1 : 0
        enabled: chrome.shown
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.55) }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        Row {
            id: row
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 12

            RoundButton {
                objectName: "closeButton"
                symbol: "xmark"
                onClicked: chrome.closeRequested()
            }

            Column {
                id: titles
                spacing: 2
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 30 - keep.width - 2 * row.spacing
                Text {
                    width: parent.width
                    text: chrome.titleText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.4)
                }
                Text {
                    width: parent.width
                    visible: chrome.subtitleText.length > 0
                    text: chrome.subtitleText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }

            Rectangle {
                id: keep
                objectName: "keepBrowsingButton"
                width: keepRow.implicitWidth + 28
                height: keepRow.implicitHeight + 16
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.5)
                border.color: Qt.rgba(1, 1, 1, 0.18)
                border.width: 0.5
                anchors.verticalCenter: parent.verticalCenter
                Row {
                    id: keepRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: Icons.family
                        font.pixelSize: 13
                        color: "white"
                        text: Icons.glyph("rectangle.on.rectangle")
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Keep browsing")
                        color: "white"
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: chrome.keepBrowsing()
                }
            }
        }
    }
}
