import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The card of one pinned folder, as tall as a poster: the folder's colour, a fan of up to three
// of its posters, its name and how many titles it holds. A click opens the folder's page.
Item {
    id: folderCard

    property string name
    readonly property var facts: LibraryViews.revision < 0 ? null : LibraryViews.folderCard(name)
    property bool hovering: false
    readonly property bool lifted: hovering && !Motion.reduceMotion
    property real lift: lifted ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

    implicitWidth: 177
    height: width * 1.5

    Accessible.role: Accessible.Button
    Accessible.name: name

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
                GradientStop { position: 0; color: folderCard.facts.color || "steelblue" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    // The fan of posters, over the card's fill.
    Item {
        anchors.fill: parent
        Repeater {
            model: folderCard.facts.posters || []
            Item {
                required property string modelData
                required property int index
                readonly property int count: (folderCard.facts.posters || []).length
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
                color: folderCard.facts.color || Theme.ink
            }
            Text {
                objectName: "folderName"
                anchors.verticalCenter: parent.verticalCenter
                width: folderCard.width - 28 - 21
                text: folderCard.name
                textFormat: Text.PlainText
                font: Theme.fontCardTitle
                color: Theme.ink
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "folderCount"
            text: (folderCard.facts.count || 0) === 1 ? qsTr("1 title") : qsTr("%1 titles").arg(folderCard.facts.count || 0)
            font: Theme.fontCaption
            color: Theme.inkSecondary
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: LibraryViews.chooseFilter(LibraryViews.filterOf(Library.Tag, folderCard.name))
    }

    CardTilt {
        maxAngle: 9
        hoverScale: 1.04
        cornerRadius: 12
        onHoverChange: hovering => folderCard.hovering = hovering
    }
}
