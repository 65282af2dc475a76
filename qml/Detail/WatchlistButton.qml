import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Detail

// Adds a title to the watchlist or takes it off: "Add to watchlist", "Added", and "Remove" while
// the pointer is over an added title. The label cross-fades between its states.
Controls.AbstractButton {
    id: button
    objectName: "watchlistButton"

    required property string entryID

    readonly property bool hovering: hover.hovered
    // The label the state asks for, symbol and text; the shown one follows with a cross-fade.
    readonly property var wanted: facts.watchlistLabelOf(facts.onWatchlist, hovering)

    HeroFacts {
        id: facts
        entryID: button.entryID
    }

    component LabelRow: Row {
        property string symbol
        property string text
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph(parent.symbol)
            font.family: Icons.family
            font.pixelSize: 15
            color: Theme.ink
        }
        Text {
            objectName: "watchlistText"
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.ink
        }
    }

    leftPadding: 18
    rightPadding: 18
    topPadding: 11
    bottomPadding: 11

    contentItem: Item {
        implicitWidth: shown.implicitWidth
        implicitHeight: shown.implicitHeight
        Behavior on implicitWidth {
            NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        }
        LabelRow {
            id: leaving
            objectName: "watchlistLeaving"
            opacity: 0
        }
        LabelRow {
            id: shown
            objectName: "watchlistLabel"
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Theme.card
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.5)
    }

    HoverHandler { id: hover }
    PressableStyle { pressedScale: 0.96 }

    ParallelAnimation {
        id: crossFade
        NumberAnimation {
            target: shown
            property: "opacity"
            from: 0
            to: 1
            duration: Motion.snappy.duration
            easing: Motion.snappy.easing
        }
        NumberAnimation {
            target: leaving
            property: "opacity"
            from: 1
            to: 0
            duration: Motion.snappy.duration
            easing: Motion.snappy.easing
        }
    }

    onWantedChanged: {
        if (shown.symbol === wanted.symbol && shown.text === wanted.text) return;
        leaving.symbol = shown.symbol;
        leaving.text = shown.text;
        shown.symbol = wanted.symbol;
        shown.text = wanted.text;
        crossFade.restart();
    }
    Component.onCompleted: {
        shown.symbol = wanted.symbol;
        shown.text = wanted.text;
    }

    onClicked: LibraryViews.toggleWatchLater(entryID)
}
