import QtQuick
import QtQuick.Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The tile of one library title wherever titles are listed: the poster card with the marks the
// store gives, opening the title on a click, warming its page on hover, its context menu, and
// drag and drop between tiles (a tile dropped on another makes a folder of the two). Its facts are
// the card roles of the list models of titles: as a delegate of one it takes them by itself.
Item {
    id: entryCard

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
    property bool dropTargeted: false
    // Tests and the gallery: the menu last opened, while it is open.
    property var openMenu: null

    implicitWidth: 177
    implicitHeight: width * 1.5
    height: width * 1.5

    PosterCard {
        id: poster
        anchors.fill: parent
        title: entryCard.title
        year: entryCard.year
        isShow: entryCard.isShow
        episodeCount: entryCard.episodeCount
        unmatched: entryCard.unmatched
        posterURL: entryCard.posterURL
        progress: entryCard.progress
        isWatched: entryCard.isWatched
        isWatchLater: entryCard.isWatchLater
        isNew: entryCard.isNew
        awaiting: false
        tagColors: entryCard.tagColors || []
        onOpen: LibraryViews.open(entryCard.entryID)
        onToggleWatched: LibraryViews.toggleWatched(entryCard.entryID)
        dragTarget: dragItem
        onContextMenu: (x, y) => entryCard.popupMenu(x, y)
        onHoveringChanged: if (hovering) LibraryViews.prefetchDetail(entryCard.entryID)
    }

    // What a drag carries: the id under our own type and as plain text.
    Item {
        id: dragItem
        anchors.fill: parent
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.mimeData: {
            const data = {};
            data[LibraryViews.entryMimeType] = entryCard.entryID;
            data["text/plain"] = entryCard.entryID;
            return data;
        }
        Drag.active: poster.dragging
    }

    FocusRing { shown: entryCard.dropTargeted }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        onEntered: drag => {
            const ours = drag.formats.indexOf(LibraryViews.entryMimeType) >= 0;
            drag.accepted = ours || drag.hasText;
            entryCard.dropTargeted = drag.accepted;
        }
        onExited: entryCard.dropTargeted = false
        onDropped: drop => {
            entryCard.dropTargeted = false;
            const ours = drop.formats.indexOf(LibraryViews.entryMimeType) >= 0
                ? String(drop.getDataAsString(LibraryViews.entryMimeType)) : "";
            const text = drop.hasText ? String(drop.text) : "";
            LibraryViews.dropOnto(entryCard.entryID, ours, text);
            drop.acceptProposedAction();
        }
    }

    function popupMenu(x, y) {
        const menu = menuComponent.createObject(entryCard);
        openMenu = menu;
        menu.closed.connect(() => {
            if (entryCard && entryCard.openMenu === menu) entryCard.openMenu = null;
            if (menu && typeof menu.destroy === "function") menu.destroy();
        });
        menu.popup(entryCard, x, y);
        return menu;
    }

    Component {
        id: menuComponent
        EntryMenu {
            entryID: entryCard.entryID
            isShow: entryCard.isShow
            isWatched: entryCard.isWatched
            isWatchLater: entryCard.isWatchLater
            hasFiles: entryCard.hasFiles
            hasCustomPoster: entryCard.hasCustomPoster
            canReveal: entryCard.canReveal
        }
    }
}
