import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vantile.Design
import Vantile.Detail

// The title's files: a header button with their number and total size that opens and closes
// the list of files, each row with the file's name, episode badge, duration or size, and its
// open and reveal buttons. Always on the page, also for a title without files.
Column {
    id: section
    objectName: "filesSection"

    required property Item page

    width: parent ? parent.width : 0
    spacing: 12

    FileRows {
        id: files
        entryID: section.page.entryID
    }

    AbstractButton {
        id: toggle
        objectName: "filesToggle"
        width: parent.width
        height: header.implicitHeight
        onClicked: section.page.showingFiles = !section.page.showingFiles

        RowLayout {
            id: header
            anchors.fill: parent
            spacing: 8

            Text {
                text: qsTr("Files on disk")
                color: Theme.ink
                font: Theme.fontSection
            }
            Rectangle {
                objectName: "filesCount"
                implicitWidth: countText.implicitWidth + 14
                implicitHeight: countText.implicitHeight + 4
                radius: height / 2
                color: Theme.surface
                Text {
                    id: countText
                    objectName: "filesCountText"
                    x: 7
                    y: 2
                    text: qsTr("%1").arg(files.count)
                    color: Theme.inkSecondary
                    font: Theme.fontCaption
                }
            }
            Text {
                objectName: "filesChevron"
                text: Icons.glyph("chevron.right")
                font.family: Icons.family
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.inkSecondary
                rotation: section.page.showingFiles ? 90 : 0
                Behavior on rotation {
                    NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "filesTotal"
                text: files.totalSize
                color: Theme.inkSecondary
                font: Theme.fontCaption
            }
        }
    }

    // Comes in from the top edge, fading, and goes the same way.
    Column {
        id: list
        objectName: "filesList"
        width: parent.width
        spacing: 6
        property real shown: section.page.showingFiles ? 1 : 0
        Behavior on shown {
            NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        visible: shown > 0
        opacity: shown
        transform: Translate { y: -(1 - list.shown) * list.height }

        Repeater {
            model: section.page.showingFiles || list.visible ? files.files : null
            delegate: Item {
                id: fileRow
                objectName: "fileRow"
                required property int index
                required property string path
                required property string filename
                required property string badge
                required property string detail
                required property bool canReveal

                width: list.width
                height: line.implicitHeight + 16

                Entrance { index: fileRow.index }

                Rectangle {
                    anchors.fill: parent
                    radius: 9
                    color: Theme.card
                }

                RowLayout {
                    id: line
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 10
                    // Everything but the name and the spacer, with the room between the items.
                    readonly property real fixedWidth: 18 + detailText.implicitWidth + openButton.implicitWidth
                        + revealButton.implicitWidth + 5 * spacing
                        + (badge.visible ? badge.implicitWidth + spacing : 0)

                    Text {
                        Layout.preferredWidth: 18
                        Layout.minimumWidth: 18
                        horizontalAlignment: Text.AlignHCenter
                        text: Icons.glyph("film")
                        font.family: Icons.family
                        font.pixelSize: 12
                        color: Theme.inkSecondary
                    }
                    Text {
                        objectName: "fileName"
                        // Its own width, less when the row is short of room.
                        Layout.preferredWidth: Math.max(0, Math.min(implicitWidth, line.width - line.fixedWidth))
                        text: fileRow.filename
                        color: Theme.ink
                        font.family: "monospace"
                        font.pixelSize: 12
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Rectangle {
                        id: badge
                        objectName: "episodeBadge"
                        Layout.minimumWidth: implicitWidth
                        visible: fileRow.badge.length > 0
                        implicitWidth: badgeText.implicitWidth + 12
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.surface
                        Text {
                            id: badgeText
                            objectName: "episodeBadgeText"
                            x: 6
                            y: 2
                            text: fileRow.badge
                            color: Theme.inkSecondary
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        id: detailText
                        objectName: "fileDetail"
                        Layout.minimumWidth: implicitWidth
                        text: fileRow.detail
                        color: Theme.inkSecondary
                        font: Theme.fontCaption
                    }
                    Text {
                        id: openButton
                        objectName: "openButton"
                        Layout.minimumWidth: implicitWidth
                        text: Icons.glyph("play.circle")
                        font.family: Icons.family
                        font.pixelSize: 15
                        color: Theme.inkSecondary
                        HelpTip { text: qsTr("Open in default player") }
                        TapHandler { onTapped: files.open(fileRow.path) }
                    }
                    Text {
                        id: revealButton
                        objectName: "revealButton"
                        Layout.minimumWidth: implicitWidth
                        text: Icons.glyph("folder")
                        font.family: Icons.family
                        font.pixelSize: 15
                        color: Theme.inkSecondary
                        HelpTip { text: qsTr("Show in Folder") }
                        TapHandler { onTapped: files.reveal(fileRow.path) }
                    }
                }
            }
        }
    }
}
