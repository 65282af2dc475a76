import QtQuick
import QtQuick.Templates as T
import Vantile.Design

// The vertical scroll indicator of a page, attached to its view:
//
//     GridView { T.ScrollBar.vertical: PageScrollBar {} }
//
// A thin capsule in the ink colour at the right edge that shows while the view scrolls or the
// pointer is over it (and can be dragged then), and fades out shortly after. It takes no room
// while the content fits.
T.ScrollBar {
    id: bar
    objectName: "pageScrollBar"

    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    padding: 3
    minimumSize: 0.06
    policy: T.ScrollBar.AsNeeded
    visible: size < 1

    contentItem: Rectangle {
        objectName: "pageScrollHandle"
        implicitWidth: bar.hovered || bar.pressed ? 9 : 7
        implicitHeight: 40
        radius: width / 2
        color: Theme.ink
        opacity: 0

        Behavior on implicitWidth { NumberAnimation { duration: 120 } }

        states: State {
            name: "shown"
            when: bar.active && bar.size < 1
            PropertyChanges { target: bar.contentItem; opacity: bar.pressed ? 0.55 : 0.38 }
        }
        transitions: Transition {
            from: "shown"
            SequentialAnimation {
                PauseAnimation { duration: 700 }
                NumberAnimation { property: "opacity"; to: 0; duration: 250 }
            }
        }
    }
}
