import QtQuick
import QtQuick.Controls.Basic as Controls
import QtTest
import Vantile.Design

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: entranceComponent
        Rectangle {
            property alias index: effect.index
            property alias effect: effect
            width: 100
            height: 100
            Entrance { id: effect }
        }
    }
    Component {
        id: surfaceComponent
        Rectangle { width: 300; height: 200; SurfaceEntrance {} }
    }
    Component {
        id: buttonComponent
        Controls.AbstractButton {
            width: 100
            height: 40
            PressableStyle { objectName: "press"; pressedScale: 0.96 }
        }
    }
    Component {
        id: shimmerComponent
        Rectangle { width: 200; height: 100; Shimmer { anchors.fill: parent } }
    }
    Component {
        id: tiltComponent
        Rectangle {
            property alias tilt: effect
            width: 200
            height: 300
            CardTilt { id: effect; maxAngle: 10 }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "Effects"
        when: windowShown

        function cleanup() { Motion.reduceMotion = false; }

        function test_entranceDelays() {
            const cases = [[0, 0], [5, 175], [14, 490], [15, 490], [100, 490]];
            for (const c of cases) {
                const item = createTemporaryObject(entranceComponent, root, { index: c[0] });
                compare(findChild(item, "entranceDelay").duration, c[1], "index " + c[0]);
            }
        }

        function test_entranceSettlesOnce() {
            const item = createTemporaryObject(entranceComponent, root, { index: 0 });
            verify(item.opacity < 1);
            compare(findChild(item, "entranceMotion").duration, Motion.smooth.duration);
            tryCompare(item, "opacity", 1, 3000);
            tryCompare(item.effect, "progress", 1, 3000);
            compare(item.effect.shown, true);
        }

        function test_dampedEntranceOnlyFades() {
            Motion.reduceMotion = true;
            const item = createTemporaryObject(entranceComponent, root, { index: 3 });
            const motion = findChild(item, "entranceMotion");
            compare(motion.duration, Motion.fade.duration);
            compare(motion.duration, 180);
            // No scale and no offset, even before it starts.
            compare(item.effect.progress, 0);
            const transforms = item.transform;
            compare(transforms.length, 2);
            compare(transforms[0].xScale, 1);
            compare(transforms[1].y, 0);
            tryCompare(item, "opacity", 1, 3000);
        }

        function test_surfaceEntrance() {
            for (const reduce of [false, true]) {
                Motion.reduceMotion = reduce;
                const page = createTemporaryObject(surfaceComponent, root);
                const motion = findChild(page, "surfaceEntranceMotion");
                compare(motion.duration, reduce ? Motion.fade.duration : Motion.gentle.duration);
                compare(page.transform[0].origin.y, 0);
                if (reduce) compare(page.transform[0].xScale, 1);
                else verify(page.transform[0].xScale > 1);
                tryCompare(page, "opacity", 1, 3000);
            }
        }

        function test_pressDimsAndShrinksUnlessReduced() {
            for (const reduce of [false, true]) {
                Motion.reduceMotion = reduce;
                const button = createTemporaryObject(buttonComponent, root);
                const press = findChild(button, "press");
                mousePress(button);
                tryCompare(press, "currentOpacity", 0.86, 3000);
                tryCompare(button, "opacity", 0.86);
                tryCompare(press, "currentScale", reduce ? 1 : 0.96, 3000);
                mouseRelease(button);
                tryCompare(press, "currentOpacity", 1, 3000);
                tryCompare(press, "currentScale", 1, 3000);
            }
        }

        function test_shimmerStopsUnderReduceMotion() {
            const host = createTemporaryObject(shimmerComponent, root);
            const band = findChild(host, "shimmerBand");
            const sweep = findChild(host, "shimmerSweep");
            verify(band.visible);
            verify(sweep.running);
            Motion.reduceMotion = true;
            compare(band.visible, false);
            compare(sweep.running, false);
        }

        function test_tiltFollowsThePointer() {
            const card = createTemporaryObject(tiltComponent, root);
            const spy = createTemporaryObject(spyComponent, root, { target: card.tilt, signalName: "hoverChange" });
            card.tilt.track(200, 0); // the top right corner
            compare(card.tilt.tiltX, 1);
            compare(card.tilt.tiltY, -1);
            verify(card.tilt.active);
            tryCompare(card.tilt, "angleY", 10, 3000);
            tryCompare(card.tilt, "angleX", 10, 3000);
            // A move under 1.5 % on both axes changes nothing.
            card.tilt.track(197.5, 4);
            compare(card.tilt.tiltX, 1);
            // A larger one on either axis updates both.
            card.tilt.track(197.5, 10);
            fuzzyCompare(card.tilt.tiltX, 0.975, 1e-9);
            fuzzyCompare(card.tilt.tiltY, -1 + 20 / 300, 1e-9);
            card.tilt.leave();
            compare(spy.count, 2);
            compare(spy.signalArguments[0][0], true);
            compare(spy.signalArguments[1][0], false);
            compare(card.tilt.tiltX, 0);
        }

        function test_dampedTiltStillReportsHover() {
            Motion.reduceMotion = true;
            const card = createTemporaryObject(tiltComponent, root);
            const spy = createTemporaryObject(spyComponent, root, { target: card.tilt, signalName: "hoverChange" });
            card.tilt.track(10, 10);
            verify(card.tilt.hovering);
            compare(card.tilt.active, false);
            compare(card.tilt.angleX, 0);
            compare(card.tilt.currentScale, 1);
            compare(findChild(card, "tiltHighlight").visible, false);
            card.tilt.leave();
            compare(spy.count, 2);
        }

        function test_aCardWithoutASizeIgnoresThePointer() {
            const card = createTemporaryObject(tiltComponent, root, { width: 0 });
            const spy = createTemporaryObject(spyComponent, root, { target: card.tilt, signalName: "hoverChange" });
            card.tilt.track(10, 10);
            compare(card.tilt.hovering, false);
            compare(spy.count, 0);
            // Leaving always reports.
            card.tilt.leave();
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], false);
        }
    }
}
