import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Library
import Vantile.Detail

// The title's poster in the header: a rounded picture with a soft shadow, a button over its
// foot while the pointer is over it, and a context menu for the poster and backdrop choices.
Item {
    id: poster
    objectName: "posterView"

    required property Item page
    required property HeaderFacts facts
    // Tests: the menu last opened, while it is open.
    property var openMenu: null

    implicitWidth: 177
    implicitHeight: 265.5

    CardShadow {
        radius: 12
        tightRest: 0
        softRest: 0.28
        softBlurRest: 22
        softYRest: 10
    }

    Item {
        id: rounded
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: rounded.width; height: rounded.height; radius: 12 }
        }

        RemoteImage {
            objectName: "posterImage"
            anchors.fill: parent
            url: poster.facts.posterURL
            contentMode: RemoteImageItem.Fill
        }

        // Fades in 6 points above its place while the pointer is over the poster.
        Item {
            id: reveal
            readonly property bool shown: poster.page.posterHovering
            property real amount: shown ? 1 : 0
            Behavior on amount {
                NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
            }
            x: 8
            width: parent.width - 16
            height: changeButton.height
            y: parent.height - 12 - height + 6 * (1 - amount)
            opacity: amount
            visible: amount > 0.001

            AbstractButton {
                id: changeButton
                objectName: "changeArtworkButton"
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: reveal.shown
                leftPadding: 12
                rightPadding: 12
                topPadding: 8
                bottomPadding: 8
                width: Math.min(implicitWidth, reveal.width)
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                PressableStyle { pressedScale: 0.96 }
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.7)
                }
                contentItem: Text {
                    text: qsTr("Change poster and backdrop")
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: "white"
                }
                onClicked: poster.page.showingArtwork = true
            }
        }
    }

    HoverHandler {
        id: hover
        onHoveredChanged: poster.page.posterHovering = hovered
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => poster.popupMenu(point.position.x, point.position.y)
    }

    function popupMenu(x, y) {
        const menu = menuComponent.createObject(poster);
        openMenu = menu;
        menu.closed.connect(() => {
            if (poster && poster.openMenu === menu) poster.openMenu = null;
            if (menu && typeof menu.destroy === "function") menu.destroy();
        });
        menu.popup(poster, x, y);
        return menu;
    }

    Component {
        id: menuComponent
        ThemedMenu {
            objectName: "posterMenu"
            ThemedMenuItem {
                objectName: "changeArtwork"
                text: qsTr("Change Poster and Backdrop…")
                onTriggered: poster.page.showingArtwork = true
            }
            ThemedMenuItem {
                objectName: "choosePosterFile"
                text: qsTr("Choose Poster File…")
                onTriggered: poster.facts.choosePosterFile()
            }
            ThemedMenuItem {
                objectName: "resetPoster"
                visible: poster.facts.hasCustomPoster
                text: qsTr("Reset Poster")
                onTriggered: poster.facts.resetPoster()
            }
        }
    }
}
