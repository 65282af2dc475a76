import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design

// The window's backdrop, filling its parent. The desktop gives a Qt Quick window no blur of
// what lies behind it, so the blur is drawn inside the window: a blurred, darkened copy of the
// current backdrop artwork (`source`, when there is one) over the flat background colour, with
// the grain over it. The CRT layout shows the flat background colour alone. Takes no pointer
// input.
Item {
    id: backdrop

    // The artwork behind the current page, or none.
    property url source
    readonly property bool blurred: !Theme.crtLayout && backdrop.source.toString() !== ""

    // Without the blur the grain fills the backdrop with the colour itself.
    Rectangle {
        anchors.fill: parent
        color: Theme.background
        visible: Theme.crtLayout || backdrop.blurred
    }

    Loader {
        objectName: "backdropBlur"
        anchors.fill: parent
        active: backdrop.blurred
        sourceComponent: Item {
            RemoteImage {
                id: artwork
                anchors.fill: parent
                url: backdrop.source
                visible: false
            }
            FastBlur {
                anchors.fill: parent
                source: artwork
                radius: 64
                transparentBorder: false
                opacity: artwork.hasImage ? 1 : 0
            }
            Rectangle {
                anchors.fill: parent
                color: Theme.background
                opacity: 0.72
            }
        }
    }

    GrainOverlay {
        objectName: "grain"
        anchors.fill: parent
        visible: !Theme.crtLayout
        backing: backdrop.blurred ? "transparent" : Theme.background
    }
}
