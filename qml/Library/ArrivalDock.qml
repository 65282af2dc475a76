import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Library

// The new-arrivals box docked over the bottom of the library pages; it decides itself whether
// it shows: on the pages of everything, films, series and Plex libraries, while titles wait,
// while the box opens or a poster flies, and while it is held open after the last landing.
// It enters and leaves from the bottom edge with a fade.
Item {
    id: dock

    // The name signed on the user's ticket; the box prints "You" while it is empty.
    property string ticketName: ""
    readonly property string shownName: ticketName.length > 0 ? ticketName : "You"
    readonly property bool shown: queue.docked
                                  && (queue.pendingCount > 0
                                      || ArrivalController.phase !== ArrivalController.Idle
                                      || ArrivalController.holdOpen)
    // The grid's last row scrolls clear of the box by this much while it shows.
    readonly property real bottomMargin: shown ? 330 : 0
    property bool editingName: false
    // Where a flight launched by the fallback button starts, in window coordinates.
    property rect fallbackFrame

    readonly property bool idle: ArrivalController.phase === ArrivalController.Idle
    readonly property bool captionEmpty: ArrivalController.showingEmpty
                                         || (queue.pendingCount === 0 && idle)

    implicitWidth: 560
    implicitHeight: column.implicitHeight
    width: implicitWidth
    height: implicitHeight

    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
    }
    transform: Translate {
        id: slide
        y: dock.shown ? 0 : dock.height
        Behavior on y {
            NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
    }

    ArrivalQueue {
        id: queue
        objectName: "arrivalQueue"
        active: dock.visible
    }

    // The frames where the box rests, whether or not it is sliding in or out.
    function updateFrames() {
        if (page.item) {
            const origin = stage.mapToItem(null, 0, 0)
            ArrivalController.webFrame = Qt.rect(origin.x, origin.y - slide.y, stage.width, stage.height)
        }
        if (fallback.item) {
            const at = fallback.item.mapToItem(null, 0, 0)
            dock.fallbackFrame = Qt.rect(at.x + 40, at.y - slide.y + 10, fallback.item.width - 80,
                                         fallback.item.height - 20)
        }
    }

    onXChanged: updateFrames()
    onYChanged: updateFrames()
    onWidthChanged: updateFrames()
    onHeightChanged: updateFrames()
    Connections {
        target: dock.Window.window
        function onWidthChanged() { dock.updateFrames() }
        function onHeightChanged() { dock.updateFrames() }
    }
    Connections {
        target: ArrivalController
        // The page measures its poster against the frame as it is when it hands it over.
        function onPhaseChanged() { dock.updateFrames() }
    }

    // "-arrivalOpen": the box opens itself 3 s after each time it is shown.
    readonly property bool opensItself: Qt.application.arguments.indexOf("-arrivalOpen") >= 0
    onVisibleChanged: {
        updateFrames()
        if (visible && opensItself)
            ArrivalController.openAfter(3000)
    }
    Component.onCompleted: if (visible && opensItself) ArrivalController.openAfter(3000)

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        bottomPadding: 14

        Item {
            id: stage
            objectName: "arrivalStage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: ArrivalController.pageFailed ? 160 : 560
            height: ArrivalController.pageFailed ? 120 : 860

            Loader {
                id: page
                anchors.fill: parent
                active: dock.visible && !ArrivalController.pageFailed
                Accessible.ignored: true
                // Named by its file: the web view's module, and the web engine with it, loads
                // when the first box shows, not with the page.
                Component.onCompleted: setSource(Qt.resolvedUrl("ArrivalWebDock.qml"), {
                    items: Qt.binding(() => queue.items),
                    name: Qt.binding(() => dock.shownName),
                    reduceMotion: Qt.binding(() => Motion.reduceMotion)
                })
                onLoaded: dock.updateFrames()
            }

            Loader {
                id: fallback
                anchors.fill: parent
                active: ArrivalController.pageFailed
                sourceComponent: fallbackButton
                onLoaded: dock.updateFrames()
            }
        }

        Rectangle {
            id: caption
            objectName: "arrivalCaption"
            anchors.horizontalCenter: parent.horizontalCenter
            width: captionRow.implicitWidth + 28
            height: captionRow.implicitHeight + 16
            radius: height / 2
            color: Qt.rgba(Theme.card.r, Theme.card.g, Theme.card.b, 0.92)
            border.width: 0.5
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.08)
            Behavior on width {
                NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
            }

            Row {
                id: captionRow
                anchors.centerIn: parent
                spacing: 10

                Text {
                    objectName: "emptyCaption"
                    visible: dock.captionEmpty
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("No new arrivals")
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }

                AbstractButton {
                    id: countButton
                    objectName: "countButton"
                    visible: !dock.captionEmpty
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: dock.idle
                    hoverEnabled: true
                    implicitWidth: countLabel.implicitWidth
                    implicitHeight: countLabel.implicitHeight
                    text: queue.pendingCount === 1 ? qsTr("1 new arrival")
                                                   : qsTr("%1 new arrivals").arg(queue.pendingCount)
                    Accessible.name: qsTr("Open new arrival box, %1 waiting").arg(queue.pendingCount)
                    HelpTip { text: qsTr("Open the box"); delay: 600 }
                    contentItem: Text {
                        id: countLabel
                        text: countButton.text
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.ink
                        opacity: countButton.enabled ? 1 : 0.45
                    }
                    background: null
                    onClicked: ArrivalController.open()
                }

                Text {
                    visible: !dock.captionEmpty
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("·")
                    color: Theme.inkSecondary
                }

                AbstractButton {
                    id: nameButton
                    objectName: "nameButton"
                    visible: !dock.captionEmpty
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    implicitWidth: nameRow.implicitWidth
                    implicitHeight: nameRow.implicitHeight
                    HelpTip { text: qsTr("The name printed on the box is your ticket signature"); delay: 600 }
                    contentItem: Row {
                        id: nameRow
                        spacing: 5
                        Text {
                            objectName: "shipTo"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Ship to %1").arg(dock.shownName)
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.inkSecondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Icons.glyph("pencil")
                            font.family: Icons.family
                            font.pixelSize: 9
                            font.weight: Font.DemiBold
                            color: Theme.inkSecondary
                        }
                    }
                    background: null
                    onClicked: dock.editingName = !dock.editingName
                }
            }
        }
    }

    Component {
        id: fallbackButton

        AbstractButton {
            objectName: "fallbackButton"
            enabled: queue.pendingCount > 0 && dock.idle
            onClicked: {
                if (queue.pendingCount > 0)
                    ArrivalController.beginFlight(queue.firstID, dock.fallbackFrame, null)
            }
            onXChanged: dock.updateFrames()
            onYChanged: dock.updateFrames()
            background: null
            contentItem: Item {
                Column {
                    anchors.centerIn: parent
                    spacing: 8

                    Text {
                        id: boxSymbol
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Icons.glyph("shippingbox.fill")
                        font.family: Icons.family
                        font.pixelSize: 44
                        color: Qt.rgba(0.76, 0.58, 0.36, 1)

                        Rectangle {
                            objectName: "fallbackBadge"
                            visible: queue.pendingCount > 0
                            x: parent.width - width / 2 + 10
                            y: -height / 2 - 8
                            width: badgeText.implicitWidth + 12
                            height: badgeText.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(0.86, 0.16, 0.16, 1)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: qsTr("%1").arg(queue.pendingCount)
                                font.pixelSize: 11
                                font.bold: true
                                color: "white"
                            }
                        }
                    }

                    Text {
                        objectName: "fallbackTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, 160)
                        text: queue.firstTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }
            }
        }
    }
}
