import QtQuick
import QtQuick.Shapes
import Vantile.Design

// The pointer-driven 3-D tilt of a card, put inside the card (it fills it):
//
//     PosterCard { CardTilt { maxAngle: 6; hoverScale: 1.04; cornerRadius: 12 } }
//
// While hovered the card turns towards the pointer by up to maxAngle degrees about each axis,
// grows to hoverScale and carries a soft highlight under the pointer; damped, none of that
// shows, but hoverChange still reports entering (true) and leaving (false).
Item {
    id: tilt

    property real maxAngle: 6
    property real hoverScale: 1.04
    property real cornerRadius: 12
    signal hoverChange(bool hovering)

    property bool hovering: false
    // -1 ... 1 on each axis: the pointer's place across the card, from its centre.
    property real tiltX: 0
    property real tiltY: 0
    // The highlight's centre as a fraction of the card.
    property point spot: Qt.point(0.5, 0.5)

    readonly property bool active: hovering && !Motion.damped
    readonly property Item card: parent

    anchors.fill: parent

    // The pointer at (x, y) of the card, or leaving it.
    function track(x, y) {
        if (width <= 0 || height <= 0) return;
        const nx = x / width - 0.5, ny = y / height - 0.5;
        if (Math.abs(2 * nx - tiltX) > 0.03 || Math.abs(2 * ny - tiltY) > 0.03) {
            tiltX = 2 * nx;
            tiltY = 2 * ny;
            spot = Qt.point(x / width, y / height);
        }
        if (!hovering) {
            hovering = true;
            hoverChange(true);
        }
    }
    function leave() {
        hovering = false;
        tiltX = 0;
        tiltY = 0;
        spot = Qt.point(0.5, 0.5);
        hoverChange(false);
    }

    property real angleX: active ? -tiltY * maxAngle : 0
    property real angleY: active ? tiltX * maxAngle : 0
    property real currentScale: active ? hoverScale : 1
    Behavior on angleX { NumberAnimation { duration: Motion.tilt.duration; easing: Motion.tilt.easing } }
    Behavior on angleY { NumberAnimation { duration: Motion.tilt.duration; easing: Motion.tilt.easing } }
    Behavior on currentScale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

    Rotation {
        id: aboutX
        origin.x: tilt.width / 2
        origin.y: tilt.height / 2
        axis { x: 1; y: 0; z: 0 }
        angle: tilt.angleX
    }
    Rotation {
        id: aboutY
        origin.x: tilt.width / 2
        origin.y: tilt.height / 2
        axis { x: 0; y: 1; z: 0 }
        angle: tilt.angleY
    }
    Scale {
        id: scaling
        origin.x: tilt.width / 2
        origin.y: tilt.height / 2
        xScale: tilt.currentScale
        yScale: tilt.currentScale
    }

    // Made only while the card is hovered, so that resting cards carry no shape.
    Loader {
        objectName: "tiltHighlight"
        anchors.fill: parent
        active: tilt.active
        visible: tilt.active
        sourceComponent: highlight
    }
    Component {
        id: highlight
    Shape {
        ShapePath {
            id: outline
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: tilt.spot.x * tilt.width
                centerY: tilt.spot.y * tilt.height
                centerRadius: 0.75 * Math.max(tilt.width, tilt.height)
                focalX: centerX
                focalY: centerY
                focalRadius: 1
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.2) }
                GradientStop { position: 1; color: "transparent" }
            }
            readonly property real r: Math.min(tilt.cornerRadius, tilt.width / 2, tilt.height / 2)
            startX: outline.r; startY: 0
            PathLine { x: tilt.width - outline.r; y: 0 }
            PathArc { x: tilt.width; y: outline.r; radiusX: outline.r; radiusY: outline.r }
            PathLine { x: tilt.width; y: tilt.height - outline.r }
            PathArc { x: tilt.width - outline.r; y: tilt.height; radiusX: outline.r; radiusY: outline.r }
            PathLine { x: outline.r; y: tilt.height }
            PathArc { x: 0; y: tilt.height - outline.r; radiusX: outline.r; radiusY: outline.r }
            PathLine { x: 0; y: outline.r }
            PathArc { x: outline.r; y: 0; radiusX: outline.r; radiusY: outline.r }
        }
    }
    }

    HoverHandler {
        id: pointer
        onPointChanged: if (hovered) tilt.track(point.position.x, point.position.y)
        onHoveredChanged: if (!hovered) tilt.leave()
    }

    Component.onCompleted: {
        if (!card) return;
        const transforms = [];
        for (let i = 0; i < card.transform.length; ++i)
            transforms.push(card.transform[i]);
        transforms.push(aboutX, aboutY, scaling);
        card.transform = transforms;
    }
}
