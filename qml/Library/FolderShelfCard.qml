import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The card of one pinned folder, as tall as a poster: the folder's colour, a fan of up to three
// of its posters, its name and how many titles it holds. A click opens the folder's page. Its
// facts are the folder card roles: as a delegate of a model of folders it takes them by itself.
Item {
    id: folderCard

    required property string folderName
    required property color folderColor
    required property int folderCount
    required property var folderPosters
    property bool hovering: false
    readonly property bool lifted: hovering && !Motion.reduceMotion
    property real lift: lifted ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

    implicitWidth: 177
    height: width * 1.5

    Accessible.role: Accessible.Button
    Accessible.name: folderName

    CardShadow { lift: folderCard.lift }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.card
        border.width: 0.5
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.08)
        Rectangle {
            anchors.fill: parent
            radius: 12
            opacity: 0.16
            gradient: Gradient {
                GradientStop { position: 0; color: folderCard.folderColor }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    // The fan of posters, over the card's fill.
    Item {
        anchors.fill: parent
        Repeater {
            model: folderCard.folderPosters || []
            Item {
                required property string modelData
                required property int index
                readonly property int count: (folderCard.folderPosters || []).length
                width: folderCard.width * 0.5
                height: width * 1.5
                x: folderCard.width / 2 - width / 2 + (index - (count - 1) / 2) * 22
                y: 30 + Math.abs(index - (count - 1) / 2) * 6
                rotation: (index - (count - 1) / 2) * 8
                z: -Math.abs(index - (count - 1) / 2)
                Rectangle { anchors.fill: parent; radius: 8; color: Theme.surface }
                PosterImage { anchors.fill: parent; radius: 8; url: modelData }
            }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        spacing: 4
        Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("folder.fill")
                font.family: Icons.family
                font.pixelSize: 15
                color: folderCard.folderColor
            }
            Text {
                objectName: "folderName"
                anchors.verticalCenter: parent.verticalCenter
                width: folderCard.width - 28 - 21
                text: folderCard.folderName
                textFormat: Text.PlainText
                font: Theme.fontCardTitle
                color: Theme.ink
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "folderCount"
            text: folderCard.folderCount === 1 ? qsTr("1 title") : qsTr("%1 titles").arg(folderCard.folderCount)
            font: Theme.fontCaption
            color: Theme.inkSecondary
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: LibraryViews.chooseFilter(LibraryViews.filterOf(Library.Tag, folderCard.folderName))
    }

    CardTilt {
        maxAngle: 9
        hoverScale: 1.04
        cornerRadius: 12
        onHoverChange: hovering => folderCard.hovering = hovering
    }
}
