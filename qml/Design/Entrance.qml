import QtQuick
import Vantile.Design

// The staggered appear effect of a list's items, put inside the item it acts on:
//
//     Card { Entrance { index: model.index } }
//
// The item starts transparent, at 0.94 of its size and 14 points low, and settles with
// Motion.smooth after Motion.entranceDelay(index); damped, it only fades in (Motion.fade). It
// runs once per item and owns the item's opacity.
Item {
    id: entrance

    property int index: 0
    property bool shown: false
    readonly property bool damped: Motion.damped
    // 0 before, 1 at rest (a spring passes it on the way).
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
        origin.y: entrance.target ? entrance.target.height / 2 : 0
        xScale: entrance.damped ? 1 : 0.94 + 0.06 * entrance.progress
        yScale: xScale
    }

    Translate {
        id: offset
        y: entrance.damped ? 0 : 14 * (1 - entrance.progress)
    }

    SequentialAnimation {
        id: appear
        objectName: "entranceAnimation"
        PauseAnimation {
            objectName: "entranceDelay"
            duration: Motion.entranceDelay(entrance.index)
        }
        NumberAnimation {
            objectName: "entranceMotion"
            target: entrance
            property: "progress"
            from: 0
            to: 1
            duration: entrance.damped ? Motion.fade.duration : Motion.smooth.duration
            easing: entrance.damped ? Motion.fade.easing : Motion.smooth.easing
        }
        ScriptAction { script: entrance.progress = 1 }
    }

    Component.onCompleted: {
        if (!target) return;
        const transforms = [];
        for (let i = 0; i < target.transform.length; ++i)
            transforms.push(target.transform[i]);
        transforms.push(scaling, offset);
        target.transform = transforms;
        if (shown) return;
        shown = true;
        appear.start();
    }
}
