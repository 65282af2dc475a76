import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The wide "Continue watching" card of the title watched most recently: its poster, where the
// user stopped, its progress, a play button that continues it and a link to its page.
Item {
    id: hero

    required property string entryID
    required property string title
    required property string posterURL
    required property real progress
    required property string resumeLabel
    required property bool resumes
    required property string leftOffAt
    required property bool hasEpisode
    required property int season
    required property int episode
    required property string episodeTitle
    property bool hovering: hover.hovered
    property real lift: hovering ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

    implicitHeight: row.implicitHeight + 40

    CardShadow {
        radius: 18
        lift: hero.lift
        tightRest: 0.06; tightLifted: 0.06
        softRest: 0.06; softLifted: 0.1
        softBlurRest: 11; softBlurLifted: 16
        softYRest: 5; softYLifted: 5
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Theme.card
    }
    HoverHandler { id: hover }

    Row {
        id: row
        x: 20
        y: 20
        width: hero.width - 40
        spacing: 20

        Item {
            id: posterFrame
            width: 74
            height: 111
            anchors.verticalCenter: parent.verticalCenter
            CardShadow { radius: 10; tightRest: 0.12; softRest: 0.1; softBlurRest: 10; softYRest: 5 }
            Rectangle { anchors.fill: parent; radius: 10; color: Theme.surface }
            PosterImage { objectName: "heroPoster"; anchors.fill: parent; radius: 10; url: hero.posterURL }
        }

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - posterFrame.width - buttons.width - 2 * row.spacing
            spacing: 6
            Text {
                text: qsTr("Continue watching").toUpperCase()
                font.pixelSize: Theme.fontCaption.pixelSize
                font.weight: Theme.fontCaption.weight
                font.letterSpacing: 0.8
                color: Theme.inkSecondary
            }
            Text {
                objectName: "heroTitle"
                width: parent.width
                text: hero.title
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                color: Theme.ink
                elide: Text.ElideRight
            }
            Text {
                objectName: "heroEpisode"
                visible: hero.hasEpisode
                width: parent.width
                text: qsTr("S%1 · E%2  —  %3").arg(hero.season).arg(hero.episode).arg(hero.episodeTitle || "")
                font: Theme.fontBody
                color: Theme.inkSecondary
                elide: Text.ElideRight
            }
            Row {
                objectName: "heroLeftOff"
                visible: hero.resumes
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Icons.glyph("clock.arrow.circlepath")
                    font.family: Icons.family
                    font.pixelSize: Theme.fontCaption.pixelSize + 1
                    color: Theme.inkSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Left off at %1").arg(hero.leftOffAt)
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
            }
            Item {
                width: Math.min(320, parent.width)
                height: 6
                ProgressBar { objectName: "heroProgress"; y: 2; width: parent.width; height: 4; value: hero.progress }
            }
        }

        Column {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                objectName: "heroPlay"
                width: playLabel.implicitWidth + 44
                height: playLabel.implicitHeight + 22
                radius: height / 2
                color: Theme.ink
                Row {
                    id: playLabel
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph("play.fill")
                        font.family: Icons.family
                        font.pixelSize: 16
                        color: Theme.background
                    }
                    Text {
                        objectName: "heroPlayLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: hero.resumeLabel
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.background
                    }
                }
                MouseArea {
                    id: playArea
                    anchors.fill: parent
                    property bool pressed_: pressed
                    onClicked: LibraryViews.resume(hero.entryID)
                }
                scale: playArea.pressed && !Motion.reduceMotion ? 0.96 : 1
                opacity: playArea.pressed ? 0.86 : 1
                Behavior on scale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            }
            Text {
                objectName: "heroDetails"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Details")
                font: Theme.fontCaption
                color: Theme.inkSecondary
                MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: LibraryViews.open(hero.entryID) }
            }
        }
    }
}
