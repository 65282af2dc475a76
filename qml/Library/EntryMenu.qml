import QtQuick
import QtQuick.Controls
import Vantile.Store
import Vantile.Library

// The context menu of a title tile.
Menu {
    id: menu

    property string entryID
    property var facts: ({})

    MenuItem { objectName: "open"; text: qsTr("Open"); onTriggered: LibraryViews.open(menu.entryID) }
    MenuItem {
        objectName: "play"
        visible: menu.facts.hasFiles === true
        height: visible ? implicitHeight : 0
        text: menu.facts.isShow ? qsTr("Resume") : qsTr("Play")
        onTriggered: LibraryViews.resume(menu.entryID)
    }
    MenuItem {
        objectName: "openExternally"
        visible: menu.facts.hasFiles === true && menu.facts.canOpenExternally === true
        height: visible ? implicitHeight : 0
        text: "Open in " + (menu.facts.externalPlayerName || "")
        onTriggered: LibraryViews.openExternally(menu.entryID)
    }
    MenuItem {
        objectName: "watched"
        text: menu.facts.isWatched ? qsTr("Mark Unwatched") : qsTr("Mark Watched")
        onTriggered: LibraryViews.toggleWatched(menu.entryID)
    }
    MenuItem {
        objectName: "watchLater"
        text: menu.facts.isWatchLater ? qsTr("Remove from Watch Later") : qsTr("Add to Watch Later")
        onTriggered: LibraryViews.toggleWatchLater(menu.entryID)
    }
    Menu {
        objectName: "addToFolder"
        title: qsTr("Add to Folder")
        Repeater {
            model: LibraryViews.revision < 0 ? null : LibraryViews.folderChoices(menu.entryID)
            MenuItem {
                required property var modelData
                text: modelData.name
                checkable: true
                checked: modelData.checked
                onTriggered: LibraryViews.toggleFolder(menu.entryID, modelData.name)
            }
        }
        MenuItem { text: qsTr("New Folder…"); onTriggered: LibraryViews.newFolder(menu.entryID) }
    }
    Menu {
        objectName: "posterMenu"
        title: qsTr("Poster")
        MenuItem { text: qsTr("Choose Custom Poster…"); onTriggered: LibraryViews.choosePoster(menu.entryID) }
        MenuItem {
            objectName: "resetPoster"
            visible: menu.facts.hasCustomPoster === true
            height: visible ? implicitHeight : 0
            text: qsTr("Reset to Original")
            onTriggered: LibraryViews.resetPoster(menu.entryID)
        }
    }
    MenuSeparator {}
    MenuItem { objectName: "changeMatch"; text: qsTr("Change Match…"); onTriggered: LibraryViews.changeMatch(menu.entryID) }
    MenuItem {
        objectName: "showInFolder"
        visible: menu.facts.canReveal === true
        height: visible ? implicitHeight : 0
        text: qsTr("Show in Folder")
        onTriggered: LibraryViews.showInFolder(menu.entryID)
    }
}
