import QtQuick
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Search

// The search page: a heading with the term as typed and the number of hits, then the library's
// matching titles as cards in adaptive columns, best matches first, or the card that says
// nothing matches. The hits come from one answer of the store per change of the term or of the
// titles; a change of the hits moves, removes and inserts cards with Motion.smooth.
Item {
    id: page
    objectName: "searchResultsView"

    property string term
    readonly property alias results: results
    readonly property alias grid: grid

    SearchResults {
        id: results
        term: page.term
    }

    GridView {
        id: grid
        objectName: "searchGrid"
        anchors.fill: parent

        readonly property real available: width - 2 * Theme.gutter
        readonly property int columns: AdaptiveGrid.columns(available)
        readonly property real columnWidth: AdaptiveGrid.columnWidth(available)
        readonly property real inset: Theme.gutter + AdaptiveGrid.inset(available)

        cellWidth: columnWidth + AdaptiveGrid.spacing
        cellHeight: AdaptiveGrid.cardWidth * 1.5 + AdaptiveGrid.rowSpacing
        leftMargin: inset
        // The last column's spacing lies outside the gutter, with room for rounding.
        rightMargin: inset - AdaptiveGrid.spacing - 0.5
        topMargin: 90
        bottomMargin: 24
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        model: results.model
        T.ScrollBar.vertical: PageScrollBar {}

        header: Item {
            id: top
            width: grid.width - grid.leftMargin - grid.rightMargin
            readonly property real pageX: -grid.leftMargin
            height: 24 + heading.height + (results.count === 0 ? 20 + empty.height : 20)

            Row {
                id: heading
                objectName: "heading"
                x: top.pageX + Theme.gutter
                y: 24
                spacing: 6
                Text {
                    objectName: "headingLead"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Showing search results for:"
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }
                Text {
                    objectName: "headingTerm"
                    anchors.verticalCenter: parent.verticalCenter
                    // Blanks drawn as typed: a space at either end would not be measured.
                    text: page.term.replace(/ /g, "\u00a0")
                    textFormat: Text.PlainText
                    font: Qt.font({ family: Theme.fontBody.family, pointSize: Theme.fontBody.pointSize,
                                    weight: Font.DemiBold })
                    color: Theme.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "·"
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }
                RollingCount {
                    objectName: "headingCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: results.countText
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }
            }

            EmptyResults {
                id: empty
                x: top.pageX + Theme.gutter
                y: heading.y + heading.height + 20
                width: grid.width - 2 * Theme.gutter
                term: page.term
                opacity: results.count === 0 ? 1 : 0
                visible: opacity > 0.001
                Behavior on opacity {
                    NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
                }
            }
        }

        delegate: Item {
            id: cell
            objectName: "searchCell"
            required property int index
            required property string entryID
            required property string title
            required property string year
            required property bool isShow
            required property int episodeCount
            required property bool unmatched
            required property string posterURL
            required property real progress
            required property bool isWatched
            required property bool isWatchLater
            required property bool isNew
            required property var tagColors
            required property bool hasFiles
            required property bool hasCustomPoster
            required property bool canReveal
            width: grid.cellWidth
            height: grid.cellHeight
            Item {
                x: (grid.columnWidth - AdaptiveGrid.cardWidth) / 2
                width: AdaptiveGrid.cardWidth
                height: AdaptiveGrid.cardWidth * 1.5
                EntryCard {
                    objectName: "searchCard"
                    width: AdaptiveGrid.cardWidth
                    entryID: cell.entryID
                    title: cell.title
                    year: cell.year
                    isShow: cell.isShow
                    episodeCount: cell.episodeCount
                    unmatched: cell.unmatched
                    posterURL: cell.posterURL
                    progress: cell.progress
                    isWatched: cell.isWatched
                    isWatchLater: cell.isWatchLater
                    isNew: cell.isNew
                    tagColors: cell.tagColors
                    hasFiles: cell.hasFiles
                    hasCustomPoster: cell.hasCustomPoster
                    canReveal: cell.canReveal
                }
                Entrance { index: cell.index }
            }
        }

        add: Transition {
            objectName: "addTransition"
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        remove: Transition {
            objectName: "removeTransition"
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        move: Transition {
            objectName: "moveTransition"
            NumberAnimation { properties: "x,y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        displaced: Transition {
            objectName: "displacedTransition"
            NumberAnimation { properties: "x,y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
            NumberAnimation { property: "opacity"; to: 1; duration: Motion.fade.duration }
        }
    }
}
