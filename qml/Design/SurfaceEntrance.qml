import QtQuick
import Vantile.Design

// The appear effect of a whole page, put inside the page it acts on: it fades in from 1.035 of
// its size, anchored at its top centre, with Motion.gentle; damped, it only fades in
// (Motion.fade). Runs once per page and owns the page's opacity.
Item {
    id: entrance

    property bool shown: false
    readonly property bool damped: Motion.damped
    property real progress: 0

    readonly property Item target: parent

    visible: false

    Binding {
        target: entrance.target
        property: "opacity"
        value: Math.max(0, Math.min(1, entrance.progress))
    }

    Scale {
        id: scaling
        origin.x: entrance.target ? entrance.target.width / 2 : 0
        origin.y: 0
        xScale: entrance.damped ? 1 : 1.035 - 0.035 * entrance.progress
        yScale: xScale
    }

    NumberAnimation {
        id: appear
        objectName: "surfaceEntranceMotion"
        target: entrance
        property: "progress"
        from: 0
        to: 1
        duration: entrance.damped ? Motion.fade.duration : Motion.gentle.duration
        easing: entrance.damped ? Motion.fade.easing : Motion.gentle.easing
        onFinished: entrance.progress = 1
    }

    Component.onCompleted: {
        if (!target) return;
        const transforms = [];
        for (let i = 0; i < target.transform.length; ++i)
            transforms.push(target.transform[i]);
        transforms.push(scaling);
        target.transform = transforms;
        if (shown) return;
        shown = true;
        appear.start();
    }
}
