import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Library
import Vantile.Detail

// The title's extras as a row of playable cards; only while there are any.
Column {
    id: section
    objectName: "extrasSection"

    required property Item page

    width: parent ? parent.width : 0
    spacing: 14
    visible: extras.count > 0

    ExtrasList {
        id: extras
        entryID: section.page.entryID
    }

    SectionHeader {
        width: parent.width
        title: qsTr("Special Features")
        count: extras.count
    }

    FontMetrics { id: titleMetrics; font: Theme.fontCardTitle }
    FontMetrics { id: captionMetrics; font: Theme.fontCaption }

    // Made again for another title, so its row starts scrolled to the start.
    Loader {
        id: row
        width: parent.width
        height: 8 + 124 + 7 + titleMetrics.height + 7 + captionMetrics.height + 8
        sourceComponent: ListView {
            objectName: "featureRow"
            orientation: ListView.Horizontal
            spacing: Theme.posterGap
            leftMargin: 2
            rightMargin: 2
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: extras.features
            delegate: Item {
                id: card
                objectName: "featureCard"
                required property int index
                required property string featureID
                required property string title
                required property string caption
                required property string thumbnail
                required property bool hasThumbnail

                width: 220
                height: label.implicitHeight

                Entrance { index: card.index }

                AbstractButton {
                    objectName: "featureButton"
                    anchors.fill: parent
                    onClicked: extras.play(card.index)

                    PressableStyle { pressedScale: 0.96 }

                    Column {
                        id: label
                        spacing: 7

                        Item {
                            objectName: "featurePicture"
                            width: 220
                            height: 124

                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: Theme.card
                            }
                            Text {
                                objectName: "featureFilmSymbol"
                                visible: !card.hasThumbnail
                                anchors.centerIn: parent
                                text: Icons.glyph("film")
                                font.family: Icons.family
                                font.pixelSize: 26
                                font.weight: Font.Light
                                color: Theme.inkSecondary
                            }
                            PosterImage {
                                objectName: "featureThumbnail"
                                visible: card.hasThumbnail
                                anchors.fill: parent
                                radius: 10
                                url: card.thumbnail
                            }
                            Text {
                                anchors.centerIn: parent
                                text: Icons.glyph("play.circle.fill")
                                font.family: Icons.family
                                font.pixelSize: 30
                                color: Qt.rgba(1, 1, 1, 0.9)
                                layer.enabled: true
                                layer.effect: DropShadow {
                                    radius: 8
                                    samples: 17
                                    color: Qt.rgba(0, 0, 0, 0.5)
                                    transparentBorder: true
                                }
                            }
                        }

                        Text {
                            objectName: "featureTitle"
                            width: 220
                            text: card.title
                            color: Theme.ink
                            font: Theme.fontCardTitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }

                        Text {
                            objectName: "featureCaption"
                            width: 220
                            text: card.caption
                            color: Theme.inkSecondary
                            font: Theme.fontCaption
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: section.page
        function onEntryIDChanged() {
            row.active = false;
            row.active = true;
        }
    }
}
