import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Detail

// The selected season's counts, how many episodes have a file and how many are watched, and the
// button that marks the whole season watched or unwatched.
Row {
    id: summary

    required property SeasonFacts facts

    spacing: 14

    Text {
        objectName: "onDiskText"
        anchors.verticalCenter: parent.verticalCenter
        text: summary.facts.onDiskText
        font: Theme.fontCaption
        color: summary.facts.onDisk === summary.facts.total ? Theme.inkSecondary : Theme.warning
    }

    // The count rolls: the old number slides up and out as the new one comes up from below.
    Item {
        id: watchedCount
        anchors.verticalCenter: parent.verticalCenter
        width: watchedText.implicitWidth
        height: watchedText.implicitHeight
        clip: true
        property real roll: 0
        property bool ready: false
        Component.onCompleted: ready = true

        Text {
            id: watchedText
            objectName: "watchedText"
            y: watchedCount.roll * height
            opacity: 1 - Math.abs(watchedCount.roll)
            text: summary.facts.watchedText
            font: Theme.fontCaption
            color: Theme.inkSecondary
            onTextChanged: if (watchedCount.ready && !Motion.damped) rolling.restart()
        }

        NumberAnimation {
            id: rolling
            target: watchedCount
            property: "roll"
            from: 0.6
            to: 0
            duration: Motion.smooth.duration
            easing: Motion.smooth.easing
        }
    }

    Controls.AbstractButton {
        id: seasonButton
        objectName: "seasonButton"
        anchors.verticalCenter: parent.verticalCenter
        text: summary.facts.buttonLabel
        implicitWidth: label.implicitWidth + 24
        implicitHeight: label.implicitHeight + 12
        contentItem: Item {}
        background: Rectangle {
            radius: height / 2
            color: Theme.surface
            Text {
                id: label
                anchors.centerIn: parent
                text: seasonButton.text
                font: Theme.fontCaption
                color: Theme.inkSecondary
            }
        }
        onClicked: summary.facts.toggleSeason()
        PressableStyle { pressedScale: 0.96 }
    }
}
