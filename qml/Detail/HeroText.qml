import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Detail

// The header's text column beside the poster: the kind label (modern layout), the title as a
// logo or large bold text, the facts line, the overview, the genre and folder chips, and the
// link that opens the match picker. Between 340 and 560 points wide, 10 points of room below.
Item {
    id: hero
    objectName: "heroText"

    required property Item page

    readonly property bool modern: page.modern
    // The logo view's identity: another title starts a fresh logo.
    readonly property string logoIdentity: facts.usesLogo ? facts.entryID : ""

    implicitWidth: 560
    implicitHeight: column.implicitHeight + 10
    Layout.minimumWidth: 340
    Layout.maximumWidth: 560
    Layout.fillWidth: true

    HeroFacts {
        id: facts
        entryID: hero.page.entryID
    }

    Column {
        id: column
        width: Math.max(340, Math.min(560, hero.width))
        spacing: 10

        Text {
            objectName: "kindLabel"
            visible: hero.modern
            text: facts.kindLabel
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 3
            color: Qt.rgba(1, 1, 1, 0.6)
        }

        Repeater {
            model: hero.logoIdentity.length > 0 ? [hero.logoIdentity] : []
            TitleLogo {
                objectName: "titleLogo"
                url: facts.logoURL
                title: facts.displayTitle
                maxHeight: 96
                maxWidth: 440
            }
        }

        // The text title wraps to two lines and shrinks to 0.7 of its size before it is cut: it
        // fits a box of two lines at full size (a line count limit would stop the shrinking),
        // and its frame is as tall as the lines drawn.
        Item {
            visible: !facts.usesLogo
            width: parent.width
            height: title.contentHeight
            FontMetrics {
                id: titleMetrics
                font: title.font
            }
            Text {
                id: title
                objectName: "heroTitle"
                width: parent.width
                height: 2 * Math.ceil(titleMetrics.height)
                text: facts.displayTitle
                textFormat: Text.PlainText
                font.pixelSize: hero.modern ? 58 : 40
                font.bold: true
                color: hero.modern ? "white" : Theme.ink
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                fontSizeMode: Text.Fit
                minimumPixelSize: Math.round(font.pixelSize * 0.7)
                verticalAlignment: Text.AlignTop
                layer.enabled: hero.modern
                layer.effect: DropShadow {
                    color: Qt.rgba(0, 0, 0, 0.45)
                    radius: 10
                    samples: 21
                    horizontalOffset: 0
                    verticalOffset: 3
                    transparentBorder: true
                }
            }
        }

        MetaLine {
            width: Math.min(implicitWidth, parent.width)
            pieces: facts.metaPieces
        }

        Text {
            id: overview
            objectName: "heroOverview"
            visible: facts.overview.length > 0
            width: Math.min(520, parent.width)
            text: facts.overview
            textFormat: Text.PlainText
            font: facts.systemFont(13.5, Font.Normal)
            color: hero.modern ? Qt.rgba(1, 1, 1, 0.72) : Theme.inkSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(overviewMetrics.height) + 3
            FontMetrics {
                id: overviewMetrics
                font: overview.font
            }
        }

        Row {
            objectName: "heroChips"
            visible: facts.showsChips
            spacing: 8
            Repeater {
                model: facts.genres
                Chip {
                    required property string modelData
                    objectName: "genreChip"
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                }
            }
            TagChips {
                anchors.verticalCenter: parent.verticalCenter
                entryID: facts.entryID
            }
        }

        Item {
            width: link.implicitWidth
            height: link.implicitHeight + 2
            Controls.AbstractButton {
                id: link
                objectName: "matchLink"
                y: 2
                readonly property color ink: facts.matchLinkWarns ? Theme.warning : Theme.inkSecondary
                contentItem: Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph("wand.and.stars")
                        font.family: Icons.family
                        font.pointSize: Theme.fontCaption.pointSize * 13 / 11
                        color: link.ink
                    }
                    Text {
                        objectName: "matchLinkLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: facts.matchLinkText
                        font: Theme.fontCaption
                        color: link.ink
                    }
                }
                background: null
                HelpTip { text: facts.matchLinkHelp; delay: 600 }
                onClicked: hero.page.showingMatchPicker = true
            }
        }
    }

    Entrance { index: 1 }
}
