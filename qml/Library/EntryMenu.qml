import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The context menu of a title tile.
ThemedMenu {
    id: menu

    property string entryID
    property bool isShow: false
    property bool isWatched: false
    property bool isWatchLater: false
    property bool hasFiles: false
    property bool hasCustomPoster: false
    property bool canReveal: false
    // Asked as the menu is made: the player chosen and what it takes may have changed.
    readonly property bool canOpenExternally: hasFiles && LibraryViews.canOpenExternally(entryID)

    ThemedMenuItem { objectName: "open"; text: qsTr("Open"); onTriggered: LibraryViews.open(menu.entryID) }
    ThemedMenuItem {
        objectName: "play"
        visible: menu.hasFiles
        text: menu.isShow ? qsTr("Resume") : qsTr("Play")
        onTriggered: LibraryViews.resume(menu.entryID)
    }
    ThemedMenuItem {
        objectName: "openExternally"
        visible: menu.canOpenExternally
        text: "Open in " + LibraryViews.store.externalPlayerName
        onTriggered: LibraryViews.openExternally(menu.entryID)
    }
    ThemedMenuItem {
        objectName: "watched"
        text: menu.isWatched ? qsTr("Mark Unwatched") : qsTr("Mark Watched")
        onTriggered: LibraryViews.toggleWatched(menu.entryID)
    }
    ThemedMenuItem {
        objectName: "watchLater"
        text: menu.isWatchLater ? qsTr("Remove from Watch Later") : qsTr("Add to Watch Later")
        onTriggered: LibraryViews.toggleWatchLater(menu.entryID)
    }
    TagAssignmentMenu {
        objectName: "addToFolder"
        title: qsTr("Add to Folder")
        entryID: menu.entryID
    }
    ThemedMenu {
        objectName: "posterMenu"
        title: qsTr("Poster")
        ThemedMenuItem { text: qsTr("Choose Custom Poster…"); onTriggered: LibraryViews.choosePoster(menu.entryID) }
        ThemedMenuItem {
            objectName: "resetPoster"
            visible: menu.hasCustomPoster
            text: qsTr("Reset to Original")
            onTriggered: LibraryViews.resetPoster(menu.entryID)
        }
    }
    ThemedMenuSeparator {}
    ThemedMenuItem { objectName: "changeMatch"; text: qsTr("Change Match…"); onTriggered: LibraryViews.changeMatch(menu.entryID) }
    ThemedMenuItem {
        objectName: "showInFolder"
        visible: menu.canReveal
        text: qsTr("Show in Folder")
        onTriggered: LibraryViews.showInFolder(menu.entryID)
    }
}
