import QtQuick
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The grid of one filter's titles (and, on "Everything", the pinned folders): a header with the
// filter's name, the count and the sort menu, then poster tiles in adaptive columns, with a
// keyboard cursor that steps by the columns the grid draws.
Item {
    id: page

    property var filter: LibraryViews.filterOf(Library.All)
    // Index of the cell under the keyboard cursor, -1 for none.
    property int cursor: -1
    property bool showingHint: false
    readonly property alias grid: grid
    readonly property alias cells: cellModel
    // The columns the grid lays out, as the grid itself counts them.
    readonly property int drawnColumns: Math.max(1, Math.floor((grid.width - grid.leftMargin - grid.rightMargin) / grid.cellWidth))
    readonly property bool docksArrivals: filter !== undefined && filter !== null
        && (filter.kind === Library.All || filter.kind === Library.Movies || filter.kind === Library.Shows
            || filter.kind === Library.PlexLibrary)

    BrowseCellModel {
        id: cellModel
        filter: page.filter
    }

    function move(direction) {
        const next = LibraryViews.moveInGrid(cursor, direction, cellModel.count, drawnColumns);
        if (next < 0) return;
        if (cursor < 0 && LibraryViews.revealHintIfFirstTime()) {
            showingHint = true;
            hintTimer.restart();
        }
        cursor = next;
        scrollTo(next);
    }

    function openCursor() {
        if (cursor < 0 || cursor >= cellModel.count) return;
        cellModel.open(cursor);
    }

    // Answers whether the key was used.
    function handleKey(key) {
        if (key.hasDirection) {
            move(key.direction);
            return true;
        }
        if (key.isReturn) {
            if (cursor < 0) return false;
            openCursor();
            return true;
        }
        if (key.isEscape) {
            if (cursor < 0) return false;
            cursor = -1;
            return true;
        }
        return false;
    }

    // Brings a cell to the middle of the page, animated.
    function scrollTo(index) {
        const from = grid.contentY;
        grid.positionViewAtIndex(index, GridView.Center);
        const to = grid.contentY;
        grid.contentY = from;
        scroll.stop();
        scroll.to = to;
        scroll.start();
    }

    function scrollToTop() {
        scroll.stop();
        scroll.to = grid.originY - grid.topMargin;
        scroll.start();
    }

    Connections {
        target: LibraryViews.store
        function onArrivalInFlightChanged() {
            if (LibraryViews.store.arrivalInFlight !== null && LibraryViews.store.arrivalInFlight !== undefined) page.scrollToTop();
        }
    }

    GridView {
        id: grid
        objectName: "browseGrid"
        anchors.fill: parent

        readonly property real available: width - 2 * Theme.gutter
        readonly property int columns: LibraryViews.gridColumns(available)
        readonly property real columnWidth: LibraryViews.gridColumnWidth(available)
        readonly property real spacing: LibraryViews.gridSpacing
        readonly property real cardWidth: LibraryViews.gridCardWidth
        readonly property real used: columns * columnWidth + (columns - 1) * spacing
        readonly property real inset: Theme.gutter + Math.max(0, available - used) / 2

        cellWidth: columnWidth + spacing
        cellHeight: cardWidth * 1.5 + 26
        leftMargin: inset
        // The last column's spacing lies outside the gutter, with room for rounding.
        rightMargin: inset - spacing - 0.5
        topMargin: 90
        bottomMargin: page.docksArrivals && dock.shownNow ? 330 : 0
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        model: cellModel
        T.ScrollBar.vertical: PageScrollBar {}

        header: Item {
            width: grid.width - grid.leftMargin - grid.rightMargin
            height: 22 + headerRow.height + 18
            Item {
                id: headerRow
                objectName: "gridTop"
                x: Theme.gutter - grid.leftMargin
                y: 22
                width: grid.width - 2 * Theme.gutter
                height: Math.max(titleText.implicitHeight, sortMenu.implicitHeight)
                Text {
                    id: titleText
                    objectName: "browseTitle"
                    anchors.bottom: parent.bottom
                    text: page.filter ? page.filter.label : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                    font.bold: true
                    color: Theme.ink
                }
                Rectangle {
                    anchors.left: titleText.right
                    anchors.leftMargin: 10
                    anchors.baseline: titleText.baseline
                    anchors.baselineOffset: -countText.baselineOffset - 3
                    width: countText.implicitWidth + 16
                    height: countText.implicitHeight + 6
                    radius: height / 2
                    color: Theme.surface
                    Text {
                        id: countText
                        objectName: "browseCount"
                        anchors.centerIn: parent
                        text: qsTr("%1").arg(cellModel.titleCount)
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }
                SortMenu {
                    id: sortMenu
                    anchors.right: parent.right
                    anchors.verticalCenter: titleText.verticalCenter
                }
            }
        }
        footer: Item { height: 22 }

        delegate: Item {
            id: cell
            required property int index
            required property bool isFolder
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
            required property string folderName
            required property color folderColor
            required property int folderCount
            required property var folderPosters
            required property string folderTitles
            required property var folderNewest
            width: grid.cellWidth
            height: grid.cellHeight
            Item {
                x: (grid.columnWidth - grid.cardWidth) / 2
                width: grid.cardWidth
                height: grid.cardWidth * 1.5
                Loader {
                    anchors.fill: parent
                    sourceComponent: cell.isFolder ? folderCard : titleCard
                }
                Component {
                    id: titleCard
                    ArrivalLandingSlot {
                        entryID: cell.entryID
                        width: grid.cardWidth
                        height: grid.cardWidth * 1.5
                        EntryCard {
                            width: grid.cardWidth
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
                    }
                }
                Component {
                    id: folderCard
                    FolderShelfCard {
                        width: grid.cardWidth
                        folderName: cell.folderName
                        folderColor: cell.folderColor
                        folderCount: cell.folderCount
                        folderPosters: cell.folderPosters
                        folderTitles: cell.folderTitles
                        folderNewest: cell.folderNewest
                    }
                }
                FocusRing { shown: page.cursor === cell.index }
                Entrance { index: Math.min(cell.index, 18) }
            }
            Component.onCompleted: if (!cell.isFolder) cellModel.prefetchFrom(cell.index, 24)
            GridView.onReused: if (!cell.isFolder) cellModel.prefetchFrom(cell.index, 24)
        }

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.fade.duration; easing: Motion.fade.easing }
        }
        move: Transition {
            NumberAnimation { properties: "x,y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        displaced: Transition {
            NumberAnimation { properties: "x,y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
            NumberAnimation { property: "opacity"; to: 1; duration: Motion.fade.duration }
        }
    }

    NumberAnimation {
        id: scroll
        objectName: "gridScroll"
        target: grid
        property: "contentY"
        duration: Motion.smooth.duration
        easing: Motion.smooth.easing
    }

    Item {
        id: dockHolder
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: dock.implicitHeight
        visible: page.docksArrivals
        ArrivalDock {
            id: dock
            // Whether the box shows: the dock's own answer where it gives one.
            readonly property bool shownNow: typeof dock.shown === "boolean" ? dock.shown
                : (dock.visible && dock.implicitHeight > 0)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
        }
    }

    KeyMonitor {
        objectName: "browseKeys"
        handler: key => page.handleKey(key)
    }

    Timer {
        id: hintTimer
        interval: 5000
        onTriggered: page.showingHint = false
    }

    ArrowHint {
        objectName: "arrowHint"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        showing: page.showingHint
    }
}
