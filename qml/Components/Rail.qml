import QtQuick
import Qt5Compat.GraphicalEffects
import Vantile.Design

// A horizontally scrolling row of cards that follows the keyboard cursor: when `focusedID`
// turns to the `railID` of one of its items, that item scrolls to the middle (Motion.smooth).
// The cards fade out over the outer 1.8 % of its width on both sides.
//
//     Rail { focusedID: page.cursor; Repeater { model: ...; PosterCard { property string railID: model.id } } }
Item {
    id: rail

    property var focusedID: null
    default property alias content: row.data
    readonly property alias contentX: flick.contentX
    readonly property alias contentWidth: flick.contentWidth

    implicitHeight: row.height + 16 + 30

    // The item that carries the id, or null.
    function itemFor(id) {
        for (let i = 0; i < row.children.length; ++i) {
            const item = row.children[i];
            if (item.railID !== undefined && item.railID === id) return item;
        }
        return null;
    }

    onFocusedIDChanged: reveal()
    // A rail built with the cursor already on it (one the page builds as it scrolls there).
    Component.onCompleted: if (focusedID !== null && focusedID !== undefined) Qt.callLater(reveal)

    function reveal() {
        if (focusedID === null || focusedID === undefined) return;
        row.forceLayout();
        const item = itemFor(focusedID);
        if (!item) return;
        const centre = Theme.gutter + item.x + item.width / 2;
        const limit = Math.max(0, flick.contentWidth - flick.width);
        scroll.stop();
        scroll.to = Math.max(0, Math.min(limit, centre - flick.width / 2));
        scroll.start();
    }

    Flickable {
        id: flick
        objectName: "railFlickable"
        anchors.fill: parent
        contentWidth: row.width + 2 * Theme.gutter
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            x: Theme.gutter
            y: 16
            spacing: Theme.posterGap
        }

        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: flick.width
                height: flick.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.018; color: "black" }
                    GradientStop { position: 0.982; color: "black" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }

    NumberAnimation {
        id: scroll
        objectName: "railScroll"
        target: flick
        property: "contentX"
        duration: Motion.smooth.duration
        easing: Motion.smooth.easing
    }
}
