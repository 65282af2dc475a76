import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.App

// The header's update capsule: the confirmation of a completed update whenever there is one, else
// the offer (a click downloads it), the download's percentage, installing or ready to install;
// nothing, taking no space, in every other state. The capsule keeps its natural width (never
// squeezed or elided). A change of content scales the old capsule out and the new one in from
// 0.9 with a fade; the width follows with Motion.smooth.
Item {
    id: pill
    objectName: "updatePill"

    readonly property alias notices: notices
    // The capsule shown now (null: none); capsules on their way out are not counted.
    property Item capsule: null
    property int leaving: 0
    readonly property bool moves: !Motion.damped

    implicitHeight: 34
    implicitWidth: capsule ? capsule.implicitWidth : 0
    visible: capsule !== null || leaving > 0

    Behavior on implicitWidth {
        enabled: pill.moves
        NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
    }

    UpdateNoticeState {
        id: notices
        updater: Shell.updater
        onContentChanged: if (pill.ready) pill.sync(true)
    }

    function componentFor(kind) {
        switch (kind) {
        case UpdateNoticeState.PillNone: return null;
        case UpdateNoticeState.PillConfirmation: return confirmationCapsule;
        case UpdateNoticeState.PillOffer: return offerCapsule;
        default: return statusCapsule;
        }
    }

    function sync(animated) {
        const kind = notices.pill;
        if (capsule && capsule.kind === kind) return;
        if (capsule) capsule.leave(animated);
        capsule = null;
        const component = componentFor(kind);
        if (!component) return;
        capsule = component.createObject(pill, { kind: kind });
        capsule.enter(animated);
    }

    // What shows when the view is made shows at once.
    property bool ready: false
    Component.onCompleted: {
        sync(false);
        ready = true;
    }

    // The capsule every content is drawn as: a symbol and a text, 34 high, padded 11 on the
    // sides, on a surface-coloured capsule. It holds its texts while it leaves.
    component Capsule: Item {
        id: capsuleItem
        property int kind
        property string symbol: notices.pillSymbol
        property string text: notices.pillText
        property bool going: false
        readonly property alias face: face

        anchors.centerIn: parent
        implicitWidth: content.implicitWidth + 22
        implicitHeight: 34
        width: implicitWidth
        height: 34
        opacity: 0

        function enter(animated) {
            if (!animated) {
                opacity = 1;
                scale = 1;
                return;
            }
            entering.start();
        }
        function leave(animated) {
            going = true;
            symbol = symbol;
            text = text;
            gone();
            pill.leaving += 1;
            if (animated) leaving.start();
            else finish();
        }
        function finish() {
            pill.leaving -= 1;
            destroy();
        }
        // Said once when it starts to leave.
        signal gone()

        ParallelAnimation {
            id: entering
            NumberAnimation {
                target: capsuleItem; property: "opacity"; from: 0; to: 1
                duration: Motion.smooth.duration; easing: Motion.smooth.easing
            }
            NumberAnimation {
                target: capsuleItem; property: "scale"; from: pill.moves ? 0.9 : 1; to: 1
                duration: Motion.smooth.duration; easing: Motion.smooth.easing
            }
        }
        SequentialAnimation {
            id: leaving
            ParallelAnimation {
                NumberAnimation {
                    target: capsuleItem; property: "opacity"; to: 0
                    duration: Motion.smooth.duration; easing: Motion.smooth.easing
                }
                NumberAnimation {
                    target: capsuleItem; property: "scale"; to: pill.moves ? 0.9 : 1
                    duration: Motion.smooth.duration; easing: Motion.smooth.easing
                }
            }
            ScriptAction { script: capsuleItem.finish() }
        }

        Rectangle {
            id: face
            property bool pressed: false
            anchors.fill: parent
            radius: height / 2
            color: Theme.surface
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 6
                Text {
                    objectName: "pillSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Icons.glyph(capsuleItem.symbol)
                    font.family: Icons.family
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Text {
                    objectName: "pillText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: capsuleItem.text
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
            }
        }
    }

    Component {
        id: statusCapsule
        Capsule { objectName: "pillStatus" }
    }

    Component {
        id: offerCapsule
        Capsule {
            id: offer
            objectName: "pillOffer"
            property string tooltip: notices.pillTooltip
            onGone: tooltip = tooltip
            AbstractButton {
                id: offerButton
                objectName: "pillOfferButton"
                anchors.fill: parent
                enabled: !offer.going
                hoverEnabled: true
                background: null
                contentItem: Item {}
                onClicked: notices.updater.downloadOffered()
            }
            Binding { target: offer.face; property: "pressed"; value: offerButton.pressed }
            PressableStyle { parent: offer.face; pressedScale: 0.96 }
            NoticeTip { text: offer.tooltip }
        }
    }

    Component {
        id: confirmationCapsule
        Capsule {
            id: confirmation
            objectName: "pillConfirmation"
            property string tooltip: notices.pillTooltip
            readonly property bool windowShown: Window.window !== null && Window.window.visible
            onGone: {
                tooltip = tooltip;
                notices.confirmationGone();
            }
            onWindowShownChanged: if (!windowShown && !going) notices.confirmationGone()
            Component.onCompleted: notices.confirmationShown()
            Component.onDestruction: if (!going) notices.confirmationGone()
            TapHandler {
                objectName: "confirmationTap"
                enabled: !confirmation.going
                onTapped: notices.confirmationClicked()
            }
            NoticeTip { text: confirmation.tooltip }
        }
    }
}
