import QtQuick
import Vantile.Design

// The press feedback of a button, put inside the button (anything with `pressed`):
//
//     AbstractButton { PressableStyle { pressedScale: 0.96 } }
//
// While pressed the button shrinks to pressedScale about its centre (not with Reduce Motion)
// and dims to 86 %; both changes move with Motion.snappy. It owns the button's opacity.
Item {
    id: style

    property real pressedScale: 0.96
    readonly property Item control: parent
    readonly property bool pressed: control && control.pressed === true

    property real currentScale: pressed && !Motion.reduceMotion ? pressedScale : 1
    property real currentOpacity: pressed ? 0.86 : 1

    visible: false

    Behavior on currentScale {
        NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
    }
    Behavior on currentOpacity {
        NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
    }

    Binding {
        target: style.control
        property: "opacity"
        value: style.currentOpacity
    }

    Scale {
        id: scaling
        origin.x: style.control ? style.control.width / 2 : 0
        origin.y: style.control ? style.control.height / 2 : 0
        xScale: style.currentScale
        yScale: style.currentScale
    }

    Component.onCompleted: {
        if (!control) return;
        const transforms = [];
        for (let i = 0; i < control.transform.length; ++i)
            transforms.push(control.transform[i]);
        transforms.push(scaling);
        control.transform = transforms;
    }
}
