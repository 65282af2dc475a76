import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design
import Vantile.Search

// The wishlist's add box: the field the catalogue is searched from and, under it, up to eight
// hits, each followed by a divider, or "No matches.". The hits fade in from 6 points above when a
// search brings them; an edit that clears them takes them away at once.
Column {
    id: box
    objectName: "addBox"

    required property WishlistSearch search

    spacing: 10

    Rectangle {
        id: field
        objectName: "addField"
        width: Math.min(560, box.width)
        height: 44
        radius: 12
        color: Theme.surface

        Row {
            id: fieldRow
            x: 14
            width: parent.width - 28
            height: parent.height
            spacing: 10
            Text {
                id: plus
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("plus.circle.fill")
                font.family: Icons.family
                font.pixelSize: 16
                color: Theme.inkSecondary
            }
            Controls.TextField {
                id: input
                objectName: "addInput"
                anchors.verticalCenter: parent.verticalCenter
                width: fieldRow.width - plus.width - fieldRow.spacing
                       - (spinner.visible ? spinner.width + fieldRow.spacing : 0)
                       - (clear.visible ? clear.width + fieldRow.spacing : 0)
                background: null
                padding: 0
                placeholderText: "Add a movie or series you've heard about\u2026"
                placeholderTextColor: Theme.inkSecondary
                color: Theme.ink
                font.pixelSize: 14
                selectByMouse: true
                text: box.search.query
                onTextEdited: box.search.query = text
            }
            Spinner {
                id: spinner
                objectName: "addSpinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: box.search.searching
                running: visible
                color: Theme.inkSecondary
                width: 14
                height: 14
            }
            Text {
                id: clear
                objectName: "addClear"
                anchors.verticalCenter: parent.verticalCenter
                visible: box.search.query.length > 0
                text: Icons.glyph("xmark.circle.fill")
                font.family: Icons.family
                font.pixelSize: 15
                color: Theme.inkSecondary
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    onClicked: box.search.clear()
                }
            }
        }
    }

    Rectangle {
        id: hits
        objectName: "addResults"
        readonly property bool shown: box.search.results.count > 0
        width: Math.min(560, box.width)
        height: shown ? rows.implicitHeight : 0
        visible: shown || opacity > 0.001
        radius: 12
        color: Theme.card
        clip: true
        // 0 in place, 1 faded out 6 points above.
        property real away: shown ? 0 : 1
        opacity: 1 - away
        transform: Translate { y: -6 * hits.away }
        Behavior on away {
            enabled: box.search.lastChangeAnimated
            NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }

        Column {
            id: rows
            width: parent.width
            spacing: 0
            Repeater {
                model: box.search.results
                delegate: Column {
                    id: hit
                    required property int index
                    required property string title
                    required property string year
                    required property string kindLabel
                    required property string sourceLabel
                    required property string poster
                    required property bool added
                    width: rows.width
                    CandidateRow {
                        width: parent.width
                        title: hit.title
                        year: hit.year
                        kindLabel: hit.kindLabel
                        sourceLabel: hit.sourceLabel
                        poster: hit.poster
                        added: hit.added
                        onAddClicked: box.search.add(hit.index)
                    }
                    Rectangle {
                        objectName: "candidateDivider"
                        width: parent.width
                        height: 1
                        // The system divider's hairline, at 40 %.
                        color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
                        opacity: 0.4
                    }
                }
            }
        }
    }

    Text {
        objectName: "noMatches"
        visible: box.search.showsNoMatches
        text: "No matches."
        font.pixelSize: 12
        color: Theme.inkSecondary
    }
}
