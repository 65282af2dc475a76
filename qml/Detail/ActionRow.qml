import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Detail

// The header's buttons: play or resume the title, the watchlist button, mark it watched or
// unwatched, and open the match picker. Over a backdrop in the modern style the play button is
// white and the toggle and match buttons translucent; the watchlist button keeps its colours.
Row {
    id: row
    objectName: "actionRow"

    required property Item page

    readonly property bool modern: page.modern
    readonly property color quietFill: modern ? Qt.rgba(1, 1, 1, 0.16) : Theme.card
    readonly property color quietInk: modern ? "white" : Theme.ink

    spacing: 8

    HeroFacts {
        id: facts
        entryID: row.page.entryID
    }

    Controls.AbstractButton {
        id: play
        objectName: "playButton"
        anchors.verticalCenter: parent.verticalCenter
        enabled: facts.hasFiles
        readonly property color ink: row.modern ? "black" : Theme.background
        leftPadding: 24
        rightPadding: 24
        topPadding: 12
        bottomPadding: 12
        contentItem: Row {
            spacing: 6
            opacity: play.enabled ? 1 : 0.5
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("play.fill")
                font.family: Icons.family
                font.pixelSize: 17
                color: play.ink
            }
            Text {
                objectName: "playCaption"
                anchors.verticalCenter: parent.verticalCenter
                text: facts.resumeCaption
                textFormat: Text.PlainText
                font: facts.systemFont(14.5, Font.DemiBold)
                color: play.ink
            }
        }
        background: Rectangle {
            objectName: "playFill"
            radius: height / 2
            color: row.modern ? Qt.rgba(1, 1, 1, 0.92) : Theme.ink
            opacity: play.enabled ? 1 : 0.5
        }
        PressableStyle { pressedScale: 0.96 }
        onClicked: LibraryViews.resume(row.page.entryID)
    }

    WatchlistButton {
        anchors.verticalCenter: parent.verticalCenter
        entryID: row.page.entryID
    }

    Controls.AbstractButton {
        id: toggle
        objectName: "watchedToggle"
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 18
        rightPadding: 18
        topPadding: 11
        bottomPadding: 11
        contentItem: Text {
            objectName: "watchedToggleLabel"
            text: facts.watchedToggleText
            textFormat: Text.PlainText
            font: facts.systemFont(13.5, Font.DemiBold)
            color: row.quietInk
        }
        background: Rectangle {
            objectName: "watchedToggleFill"
            radius: height / 2
            color: row.quietFill
        }
        PressableStyle { pressedScale: 0.96 }
        onClicked: LibraryViews.toggleWatched(row.page.entryID)
    }

    Controls.AbstractButton {
        id: match
        objectName: "matchButton"
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 38
        implicitHeight: 38
        contentItem: Text {
            text: Icons.glyph("arrow.triangle.2.circlepath")
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Icons.family
            font.pixelSize: 15
            color: row.quietInk
        }
        background: Rectangle {
            objectName: "matchFill"
            radius: width / 2
            color: row.quietFill
        }
        HelpTip { text: qsTr("Wrong title? Pick the right match"); delay: 600 }
        PressableStyle { pressedScale: 0.96 }
        onClicked: row.page.showingMatchPicker = true
    }
}
