import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Store
import Vantile.Detail

// In place of a season's episode cards when the guide has none for it: the title's files of that
// season in groups (a split video's parts together), each to play, play by part or edit in the
// file group editor.
Rectangle {
    id: panel
    objectName: "unplacedFilesNotice"

    property string entryID
    property int season: 1
    // Keys of the groups whose part lists are open.
    property var expanded: ({})
    // The group whose editor is open, empty when none.
    property string editingKey

    function toggle(key) {
        const next = Object.assign({}, expanded);
        if (next[key]) delete next[key];
        else next[key] = true;
        expanded = next;
    }

    implicitHeight: column.implicitHeight + 36
    radius: 14
    color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.5)

    UnplacedFiles {
        id: facts
        objectName: "unplacedFiles"
        entryID: panel.entryID
        season: panel.season
    }

    component PlainButton: Controls.AbstractButton {
        hoverEnabled: true
        background: null
    }

    Column {
        id: column
        x: 18
        y: 18
        width: panel.width - 36
        spacing: 10

        Text {
            objectName: "unplacedIntro"
            width: parent.width
            text: facts.introText
            wrapMode: Text.Wrap
            font: Theme.fontBody
            color: Theme.inkSecondary
        }

        MissingMetadataNotice {
            objectName: "seasonExplanation"
            width: parent.width
            visible: facts.explains
            title: facts.explanationTitle
            detail: facts.explanationDetail
            entryID: panel.entryID
            store: LibraryStore
        }

        Repeater {
            model: facts.groups
            delegate: Rectangle {
                id: groupCard
                required property int index
                required property string groupKey
                required property string displayName
                required property bool renamed
                required property int fileCount
                required property string sizeText
                required property string playHelp
                required property var parts

                objectName: "fileGroup:" + groupKey
                readonly property bool split: fileCount >= 2
                readonly property bool open: split && panel.expanded[groupKey] === true
                property real reveal: open ? 1 : 0
                Behavior on reveal { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

                width: column.width
                height: headerRow.height + partList.height * reveal
                radius: 10
                color: Theme.card

                Item {
                    id: headerRow
                    width: parent.width
                    height: Math.max(labels.implicitHeight, playButton.height) + 22

                    Item {
                        id: disclosure
                        x: 14
                        width: 14
                        height: parent.height
                        PlainButton {
                            objectName: "disclosure"
                            visible: groupCard.split
                            anchors.centerIn: parent
                            width: 14
                            height: 20
                            contentItem: Text {
                                text: Icons.glyph("chevron.right")
                                font.family: Icons.family
                                font.pixelSize: 13
                                color: Theme.inkSecondary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                rotation: 90 * groupCard.reveal
                            }
                            onClicked: panel.toggle(groupCard.groupKey)
                        }
                    }

                    Column {
                        id: labels
                        anchors.left: disclosure.right
                        anchors.leftMargin: 10
                        anchors.right: editButton.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Text {
                            objectName: "groupName"
                            width: parent.width
                            text: groupCard.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.ink
                        }
                        Row {
                            spacing: 6
                            Text {
                                objectName: "partCount"
                                visible: groupCard.split
                                text: qsTr("%1 parts").arg(groupCard.fileCount)
                                font.pixelSize: 10
                                color: Theme.inkSecondary
                            }
                            Text {
                                objectName: "groupSize"
                                text: groupCard.sizeText
                                font.pixelSize: 10
                                color: Theme.inkSecondary
                            }
                            Text {
                                objectName: "renamedMark"
                                visible: groupCard.renamed
                                text: qsTr("· renamed")
                                font.pixelSize: 10
                                color: Theme.inkSecondary
                                opacity: 0.8
                            }
                        }
                    }

                    PlainButton {
                        id: editButton
                        objectName: "editButton"
                        anchors.right: playButton.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: editLabel.implicitWidth
                        implicitHeight: editLabel.implicitHeight
                        contentItem: Text {
                            id: editLabel
                            text: qsTr("Edit")
                            font: Theme.fontCaption
                            color: Theme.inkSecondary
                        }
                        onClicked: {
                            panel.editingKey = groupCard.groupKey;
                            editor.open();
                        }
                    }

                    Controls.AbstractButton {
                        id: playButton
                        objectName: "playButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: playRow.implicitWidth + 24
                        implicitHeight: playRow.implicitHeight + 12
                        hoverEnabled: true
                        contentItem: Item {}
                        background: Rectangle {
                            radius: height / 2
                            color: Theme.ink
                            Row {
                                id: playRow
                                anchors.centerIn: parent
                                spacing: 4
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Icons.glyph("play.fill")
                                    font.family: Icons.family
                                    font.pixelSize: 13
                                    color: Theme.background
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Play")
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: Theme.background
                                }
                            }
                        }
                        HelpTip { text: groupCard.playHelp; delay: 600 }
                        onClicked: facts.play(groupCard.groupKey)
                        PressableStyle { pressedScale: 0.96 }
                    }
                }

                // The parts, sliding down from the header's lower edge as the group opens.
                Item {
                    y: headerRow.height
                    width: parent.width
                    height: partList.height * groupCard.reveal
                    clip: true
                    visible: groupCard.reveal > 0
                    Column {
                        id: partList
                        objectName: "partList"
                        y: -height * (1 - groupCard.reveal)
                        width: parent.width
                        bottomPadding: 6
                        opacity: groupCard.reveal
                        Repeater {
                            model: groupCard.split ? groupCard.parts : []
                            delegate: Item {
                                id: partRow
                                required property int index
                                required property var modelData
                                objectName: "partRow"
                                width: partList.width
                                height: Math.max(partLabel.implicitHeight, partPlay.implicitHeight) + 14

                                Text {
                                    id: partLabel
                                    objectName: "partLabel"
                                    x: 14
                                    width: 48
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: partRow.modelData.label
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: Theme.inkSecondary
                                }
                                Text {
                                    objectName: "partFilename"
                                    anchors.left: partLabel.right
                                    anchors.leftMargin: 10
                                    anchors.right: partSize.left
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: partRow.modelData.filename
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    color: Theme.inkSecondary
                                }
                                Text {
                                    id: partSize
                                    objectName: "partSize"
                                    anchors.right: partPlay.left
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: partRow.modelData.sizeText
                                    font.pixelSize: 10
                                    color: Theme.inkSecondary
                                }
                                PlainButton {
                                    id: partPlay
                                    objectName: "partPlay"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    implicitWidth: playGlyph.implicitWidth
                                    implicitHeight: playGlyph.implicitHeight
                                    contentItem: Text {
                                        id: playGlyph
                                        text: Icons.glyph("play.circle")
                                        font.family: Icons.family
                                        font.pixelSize: 16
                                        color: Theme.inkSecondary
                                    }
                                    onClicked: facts.playPart(groupCard.groupKey, partRow.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    FileGroupEditor {
        id: editor
        entryID: panel.entryID
        season: panel.season
        groupKey: panel.editingKey
        onClosed: panel.editingKey = ""
    }
}
