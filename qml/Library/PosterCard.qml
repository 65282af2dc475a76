import QtQuick
import Vantile.Design
import Vantile.Library

// The 2:3 poster tile of a title: rounded artwork with a two-layer shadow and its marks (watch
// later, new, awaiting, unmatched, folder dots, progress, watched); while the pointer rests on it
// (Reduce Motion off) it tilts towards the pointer and shows the title, a caption and a watched
// pill. It reads nothing of the store: its caller hands it every fact.
Item {
    id: card

    property string title
    property string year
    property bool isShow: false
    property int episodeCount: 0
    property bool unmatched: false
    property string posterURL
    property real progress: 0
    property bool isWatched: false
    property bool isWatchLater: false
    property bool isNew: false
    property bool awaiting: false
    property var tagColors: []
    property bool showsWatchedPill: true
    // An item the press area drags (a title tile's drag source), or none.
    property Item dragTarget: null
    readonly property bool dragging: press.drag.active
    signal open()
    signal toggleWatched()
    signal contextMenu(real x, real y)

    property bool hovering: false
    readonly property bool lifted: hovering && !Motion.reduceMotion
    readonly property bool showsProgress: progress > 0 && progress < 1
    readonly property real maxTilt: 9
    // 0 at rest, 1 lifted: every hover change follows it.
    property real lift: lifted ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

    implicitWidth: 177
    implicitHeight: width * 1.5
    height: width * 1.5

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: isShow ? qsTr("TV show") : qsTr("Movie")

    CardShadow { lift: card.lift }

    Rectangle {
        objectName: "posterPlaceholder"
        anchors.fill: parent
        radius: 12
        color: Theme.surface
        visible: !poster.hasImage || poster.opacity < 1
        Loader {
            anchors.centerIn: parent
            active: poster.failed
            sourceComponent: filmSymbol
        }
        Component {
            id: filmSymbol
            Text {
                text: Icons.glyph("film")
                font.family: Icons.family
                font.pixelSize: 22
                font.weight: Font.Light
                color: Theme.inkSecondary
                opacity: 0.5
            }
        }
    }

    PosterImage {
        id: poster
        objectName: "poster"
        anchors.fill: parent
        radius: 12
        url: card.posterURL
        onArrived: fadeIn.restart()
        NumberAnimation on opacity {
            id: fadeIn
            running: false
            from: 0
            to: 1
            duration: Motion.reduceMotion ? Motion.fade.duration : Motion.smooth.duration
        }
    }

    // The bands, cut to the card's rectangle (they cross their corners well clear of the rounding).
    Item {
        anchors.fill: parent
        clip: true
        visible: card.isWatchLater || card.isNew || card.awaiting
        Loader { anchors.fill: parent; active: card.isWatchLater; sourceComponent: WatchLaterSash {} }
        Loader { anchors.fill: parent; active: card.isNew; sourceComponent: NewSash { fontSize: 8; barHeight: 20 } }
        Loader { anchors.fill: parent; active: card.awaiting; sourceComponent: AwaitingBanner { fontSize: 9 } }
    }

    Loader {
        anchors.fill: parent
        active: card.lift > 0
        sourceComponent: Rectangle {
            objectName: "shade"
            radius: 12
            opacity: card.lift
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.42; color: "transparent" }
                GradientStop { position: 0.72; color: Qt.rgba(0, 0, 0, 0.45) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.88) }
            }
        }
    }

    Loader {
        id: detail
        objectName: "hoverDetail"
        anchors.fill: parent
        active: card.lift > 0
        opacity: card.lift
        sourceComponent: Item {
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 11
                anchors.bottomMargin: 11 - 8 * (1 - card.lift)
                spacing: 6
                Text {
                    objectName: "detailTitle"
                    width: parent.width
                    text: card.title
                    textFormat: Text.PlainText
                    color: "white"
                    font: Theme.fontCardTitle
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 6
                    Text {
                        visible: card.year.length > 0
                        text: card.year
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font: Theme.fontCaption
                    }
                    Text {
                        visible: card.isShow
                        text: "·"
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font: Theme.fontCaption
                    }
                    Text {
                        objectName: "episodeCaption"
                        visible: card.isShow
                        text: qsTr("%1 eps").arg(card.episodeCount)
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font: Theme.fontCaption
                    }
                }
                Rectangle {
                    objectName: "watchedPill"
                    visible: card.showsWatchedPill
                    width: pill.implicitWidth + 20
                    height: pill.implicitHeight + 10
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.18)
                    scale: pillArea.pressed && !Motion.reduceMotion ? 0.96 : 1
                    opacity: pillArea.pressed ? 0.86 : 1
                    Row {
                        id: pill
                        anchors.centerIn: parent
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Icons.glyph(card.isWatched ? "checkmark.circle.fill" : "circle")
                            font.family: Icons.family
                            font.pixelSize: 12
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.isWatched ? qsTr("Watched") : qsTr("Mark watched")
                            color: "white"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                    }
                    MouseArea {
                        id: pillArea
                        objectName: "watchedPillArea"
                        anchors.fill: parent
                        onClicked: card.toggleWatched()
                    }
                }
            }
        }
    }

    // The marks that give way to the hover detail.
    Item {
        anchors.fill: parent
        opacity: 1 - card.lift
        visible: opacity > 0

        Loader {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 9
            active: card.unmatched
            sourceComponent: unmatchedMark
        }
        Component {
            id: unmatchedMark
            Text {
                objectName: "unmatchedMark"
                text: Icons.glyph("questionmark.circle.fill")
                font.family: Icons.family
                font.pixelSize: 13
                color: Theme.warning
            }
        }
        Row {
            objectName: "folderDots"
            visible: card.tagColors.length > 0
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: card.showsProgress ? 18 : 10
            spacing: 4
            Repeater {
                model: card.tagColors.slice(0, 4)
                Rectangle {
                    required property color modelData
                    width: 7
                    height: 7
                    radius: 3.5
                    color: modelData
                    border.width: 0.5
                    border.color: Qt.rgba(0, 0, 0, 0.35)
                }
            }
        }
        Loader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 9
            height: 3
            active: card.showsProgress
            sourceComponent: ProgressBar { objectName: "progressBar"; value: card.progress }
        }
        Loader {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 9
            active: card.isWatched
            sourceComponent: watchedMark
        }
        Component {
            id: watchedMark
            Item {
                objectName: "watchedMark"
                width: check.implicitWidth
                height: check.implicitHeight
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width * 0.6
                    height: width
                    radius: width / 2
                    color: Qt.rgba(0, 0, 0, 0.55)
                }
                Text {
                    id: check
                    text: Icons.glyph("checkmark.circle.fill")
                    font.family: Icons.family
                    font.pixelSize: 15
                    color: "white"
                }
            }
        }
    }

    Rectangle {
        objectName: "innerBorder"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.06 + 0.14 * card.lift)
    }

    MouseArea {
        id: press
        objectName: "cardArea"
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: card.dragTarget
        drag.threshold: 6
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) card.contextMenu(mouse.x, mouse.y);
            else card.open();
        }
        onReleased: if (card.dragTarget) { card.dragTarget.x = 0; card.dragTarget.y = 0; }
    }

    CardTilt {
        maxAngle: card.maxTilt
        hoverScale: 1.04
        cornerRadius: 12
        onHoverChange: hovering => card.hovering = hovering
    }
}
