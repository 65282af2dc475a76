import QtQuick
import QtQuick.Controls
import Vantile.Design
import Vantile.Library

// The card of one episode on a show's page: its still, whether it has a file and is watched, its
// title, number and one fact. Every action goes out through a signal.
Item {
    id: card

    property int season: 1
    property int number: 1
    property string title
    property string overview
    property string thumbnail
    property var airDate: undefined
    property bool hasFile: false
    property string filename
    property real sizeBytes: 0
    property bool isWatched: false
    // How many files cover the episode; two or more make it a multi-part one.
    property int fileCount: hasFile ? 1 : 0
    signal toggleWatched()
    signal openFile()
    signal reveal()
    signal addFile()
    signal playPart(int index)

    property bool hovering: false
    readonly property bool isMissing: !hasFile
    readonly property bool lifted: hovering && !Motion.reduceMotion
    property real lift: lifted ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
    readonly property string helpText: overview.length > 0 ? overview : title
    readonly property string fact: fileCount >= 2 ? qsTr("%1 parts").arg(fileCount)
        : hasFile ? LibraryViews.byteCount(sizeBytes)
        : airDate !== undefined && airDate !== null && !isNaN(airDate) ? LibraryViews.abbreviatedDate(airDate) : ""
    property var openMenu: null

    width: 305
    height: 202

    // A fill whose upper corners follow the card's rounding.
    component TopRounded: Item {
        property color color
        Item {
            width: parent.width
            height: 12
            clip: true
            Rectangle { width: parent.width; height: 24; radius: 12; color: parent.parent.color }
        }
        Rectangle { y: 12; width: parent.width; height: parent.height - 12; color: parent.color }
    }

    CardShadow {
        lift: card.lift
        tightRest: 0.08; tightLifted: 0.14
        softRest: 0.06; softLifted: 0.16
        softBlurRest: 8; softBlurLifted: 14
        softYRest: 3; softYLifted: 6
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.card
    }

    Item {
        id: picture
        width: 305
        height: 142
        TopRounded { anchors.fill: parent; color: Theme.surface }
        PosterImage {
            id: still
            objectName: "still"
            anchors.fill: parent
            radius: 12
            roundsBottom: false
            url: card.thumbnail
            opacity: card.isMissing ? 0.5 : 1
        }
        TopRounded {
            objectName: "missingWash"
            anchors.fill: parent
            visible: card.isMissing && still.hasImage
            color: Theme.surface
            opacity: 0.55
        }
        TopRounded {
            objectName: "watchedOverlay"
            anchors.fill: parent
            visible: card.isWatched
            color: Qt.rgba(0, 0, 0, 0.35)
        }

        // The centre button: play, or point the episode at a file.
        Rectangle {
            objectName: "centreButton"
            anchors.centerIn: parent
            width: card.isMissing ? addRow.implicitWidth + 24 : 34
            height: card.isMissing ? addRow.implicitHeight + 14 : 34
            radius: height / 2
            color: Qt.rgba(1, 1, 1, card.isMissing ? 0.94 : 0.92)
            opacity: card.lift
            visible: opacity > 0
            scale: (card.isMissing ? 0.8 : 0.7) + (1 - (card.isMissing ? 0.8 : 0.7)) * card.lift
            Text {
                visible: !card.isMissing
                anchors.centerIn: parent
                text: Icons.glyph("play.fill")
                font.family: Icons.family
                font.pixelSize: 18
                color: "black"
            }
            Row {
                id: addRow
                visible: card.isMissing
                anchors.centerIn: parent
                spacing: 4
                Text { anchors.verticalCenter: parent.verticalCenter; text: Icons.glyph("plus"); font.family: Icons.family; font.pixelSize: 12; color: "black" }
                Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Add file"); font.pixelSize: 11; font.weight: Font.DemiBold; color: "black" }
            }
            HelpTip { text: qsTr("Point this episode at a file"); when: card.isMissing }
            MouseArea {
                id: centreArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: card.isMissing ? card.addFile() : card.openFile()
            }
        }

        Row {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            spacing: 6
            Rectangle {
                objectName: "missingBadge"
                visible: card.isMissing
                anchors.verticalCenter: parent.verticalCenter
                width: missingRow.implicitWidth + 16
                height: missingRow.implicitHeight + 8
                radius: height / 2
                color: Theme.warning
                Row {
                    id: missingRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text { anchors.verticalCenter: parent.verticalCenter; text: Icons.glyph("exclamationmark.triangle.fill"); font.family: Icons.family; font.pixelSize: 11; color: "white" }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Missing"); font.pixelSize: 10; font.weight: Font.DemiBold; color: "white" }
                }
            }
            Text {
                objectName: "watchedToggle"
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph(card.isWatched ? "checkmark.circle.fill" : "circle")
                font.family: Icons.family
                font.pixelSize: 17
                color: card.isWatched ? "white" : Qt.rgba(1, 1, 1, 0.85)
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.4)
                MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: card.toggleWatched() }
            }
        }
    }

    Column {
        x: 16
        y: 142 + (60 - height) / 2
        width: 305 - 32
        spacing: 4
        Text {
            objectName: "episodeTitle"
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.ink
            elide: Text.ElideRight
        }
        Row {
            spacing: 7
            Rectangle {
                width: chip.implicitWidth + 12
                height: chip.implicitHeight + 5
                radius: 6
                color: Theme.surface
                Text {
                    id: chip
                    objectName: "numberChip"
                    anchors.centerIn: parent
                    text: qsTr("%1×%2").arg(card.season).arg(LibraryViews.twoDigits(card.number))
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Theme.inkSecondary
                }
            }
            Text {
                objectName: "episodeFact"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.fact.length > 0
                text: card.fact
                font.pixelSize: 10
                font.weight: card.fileCount >= 2 ? Font.DemiBold : Font.Normal
                color: Theme.inkSecondary
            }
        }
    }

    HelpTip { text: card.helpText; delay: 800; when: !centreArea.containsMouse }

    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.RightButton
        onClicked: mouse => card.popupMenu(mouse.x, mouse.y)
    }

    function popupMenu(x, y) {
        const menu = menuComponent.createObject(card);
        openMenu = menu;
        menu.closed.connect(() => {
            if (card && card.openMenu === menu) card.openMenu = null;
            if (menu && typeof menu.destroy === "function") menu.destroy();
        });
        menu.popup(card, x, y);
        return menu;
    }

    Component {
        id: menuComponent
        ThemedMenu {
            id: menu
            Repeater {
                model: card.fileCount >= 2 ? card.fileCount : 0
                ThemedMenuItem {
                    required property int index
                    text: qsTr("Play part %1").arg(index + 1)
                    onTriggered: card.playPart(index)
                }
            }
            ThemedMenuSeparator { visible: card.fileCount >= 2 }
            ThemedMenuItem {
                objectName: "play"
                visible: card.fileCount === 1 && card.hasFile
                text: qsTr("Play")
                onTriggered: card.openFile()
            }
            ThemedMenuItem { objectName: "addAnother"; text: qsTr("Add another file…"); onTriggered: card.addFile() }
            ThemedMenuItem {
                objectName: "reveal"
                visible: card.hasFile
                text: qsTr("Show in Folder")
                onTriggered: card.reveal()
            }
            ThemedMenuSeparator { visible: card.hasFile }
            ThemedMenuItem {
                objectName: "fileName"
                visible: card.hasFile
                enabled: false
                text: card.filename
            }
            ThemedMenuItem {
                objectName: "watched"
                text: card.isWatched ? qsTr("Mark Unwatched") : qsTr("Mark Watched")
                onTriggered: card.toggleWatched()
            }
        }
    }

    CardTilt {
        maxAngle: 6
        hoverScale: 1.03
        cornerRadius: 12
        onHoverChange: hovering => card.hovering = hovering
    }
}
