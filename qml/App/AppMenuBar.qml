import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.App

// The main window's menu bar. Each shortcut is bound once, here: Ctrl+Shift+L, Ctrl+0-4,
// Ctrl+R (Reload Library), Ctrl+O, Ctrl+, (settings), Ctrl+Shift+M and Ctrl+Q.
MenuBar {
    id: bar

    delegate: MenuBarItem {
        id: item
        padding: 4
        leftPadding: 9
        rightPadding: 9
        font.pixelSize: 12
        contentItem: Text {
            text: item.text.replace("&", "")
            font: item.font
            color: Theme.ink
            opacity: item.highlighted ? 1 : 0.78
        }
        background: Rectangle {
            radius: 6
            color: item.highlighted ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.10) : "transparent"
        }
    }
    background: Item {}

    ThemedMenu {
        title: "Vantile"
        Action { objectName: "command.checkForUpdates"; text: "Check for Updates…"; onTriggered: Shell.checkForUpdates() }
        Action { objectName: "command.yourTicket"; text: "Your Ticket…"; onTriggered: Shell.showTicketWindow() }
        ThemedMenuSeparator {}
        Action { objectName: "command.quit"; text: "Quit Vantile"; shortcut: "Ctrl+Q"; onTriggered: Qt.quit() }
    }

    ThemedMenu {
        title: "Library"
        Action {
            objectName: "command.browseAndSort"; text: "Browse and Sort"; shortcut: "Ctrl+Shift+L"
            onTriggered: Navigation.toggleSidebar()
        }
        Action { objectName: "command.home"; text: "Home"; shortcut: "Ctrl+0"; onTriggered: Navigation.goHome() }
        ThemedMenuSeparator {}
        Action {
            objectName: "command.allMovies"; text: "All Movies"; shortcut: "Ctrl+1"
            onTriggered: Navigation.showFilter(Library.Movies)
        }
        Action {
            objectName: "command.allShows"; text: "All TV Shows"; shortcut: "Ctrl+2"
            onTriggered: Navigation.showFilter(Library.Shows)
        }
        Action {
            objectName: "command.continueWatching"; text: "Continue Watching"; shortcut: "Ctrl+3"
            onTriggered: Navigation.showFilter(Library.InProgress)
        }
        Action {
            objectName: "command.watchLater"; text: "Watch Later"; shortcut: "Ctrl+4"
            onTriggered: Navigation.showFilter(Library.Watchlist)
        }
        ThemedMenuSeparator {}
        ThemedMenu {
            title: "Sort By"
            Action { text: "Title"; onTriggered: Shell.setSortOrder(Library.Title) }
            Action { text: "Recently added"; onTriggered: Shell.setSortOrder(Library.RecentlyAdded) }
            Action { text: "Rating"; onTriggered: Shell.setSortOrder(Library.Rating) }
            Action { text: "Year"; onTriggered: Shell.setSortOrder(Library.Year) }
            Action { text: "Size on disk"; onTriggered: Shell.setSortOrder(Library.Size) }
        }
        ThemedMenuSeparator {}
        Action {
            objectName: "command.reloadLibrary"; text: "Reload Library"; shortcut: "Ctrl+R"
            onTriggered: Shell.reloadLibrary()
        }
        Action {
            objectName: "command.addFolder"; text: "Add Folder…"; shortcut: "Ctrl+O"
            enabled: LibraryStore.librarySource !== Library.Plex
            onTriggered: Shell.addFolder()
        }
    }

    ThemedMenu {
        title: "Source"
        Action {
            objectName: "command.sourceLocal"
            text: LibraryStore.librarySource === Library.Local ? "Local files ✓" : "Local files"
            onTriggered: Shell.setLibrarySource(Library.Local)
        }
        Action {
            objectName: "command.sourcePlex"
            text: LibraryStore.librarySource === Library.Plex ? "Plex server ✓" : "Plex server"
            onTriggered: Shell.setLibrarySource(Library.Plex)
        }
        ThemedMenuSeparator {}
        Action {
            objectName: "command.plexSettings"; text: "Plex Settings…"; shortcut: "Ctrl+,"
            onTriggered: LibraryStore.showingSettings = true
        }
    }

    ThemedMenu {
        title: "Playback"
        Action { objectName: "command.openFullScreen"; text: "Open Full Screen"; onTriggered: Shell.setPlayFullScreen(true) }
        Action { objectName: "command.openInWindow"; text: "Open in a Window"; onTriggered: Shell.setPlayFullScreen(false) }
        ThemedMenuSeparator {}
        Action {
            objectName: "command.miniPlayer"; text: "Keep Browsing (Mini Player)"; shortcut: "Ctrl+Shift+M"
            enabled: Shell.playerHasWindow
            onTriggered: Shell.shrinkPlayerToMini()
        }
        Action {
            objectName: "command.closePlayer"; text: "Close Player"
            enabled: Shell.playerHasWindow
            onTriggered: Shell.closePlayer()
        }
    }

    ThemedMenu {
        title: "Help"
        Action {
            objectName: "command.reportBug"; text: "Report a Bug…"
            onTriggered: Shell.openFeedback("bug", Shell.feedbackSource())
        }
        Action {
            objectName: "command.requestFeature"; text: "Request a Feature…"
            onTriggered: Shell.openFeedback("feature", Shell.feedbackSource())
        }
        Action { objectName: "command.changelog"; text: "What's New (Changelog)…"; onTriggered: Shell.openChangelog() }
    }
}
