import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.App

// The strip across the top of the main window: the sidebar toggle, the back button, the search
// field, the offline badge, the update pill, rescanning, the feedback menu and the settings
// button, on the header glass.
//
// Shortcuts: the sidebar toggle (Ctrl+Shift+L) and settings (Ctrl+,) are the menu's commands
// and bound there; back is Ctrl+[ and rescanning Ctrl+Shift+R, bound here (Ctrl+R belongs to
// the menu's Reload Library).
Item {
    id: header

    readonly property bool scanning: LibraryStore.phase.kind === Library.Scanning
                                     || LibraryStore.phase.kind === Library.Matching
    readonly property bool offline: LibraryStore.librarySource === Library.Plex && Shell.connectivityOffline

    implicitHeight: 28 + 50 + 16

    HeaderGlass {
        anchors.fill: parent
    }

    SearchField {
        id: search
        objectName: "headerSearch"
        x: 160 + (parent.width - 320 - width) / 2
        width: Math.min(630, parent.width - 320)
        y: 28 + (LibraryStore.showsSearchField ? 0 : -10)
        placeholder: "Search a movie or a series"
        visible: opacity > 0
        opacity: LibraryStore.showsSearchField ? 1 : 0
        // Animated when the store says so (the detail page's scroll); set at once otherwise.
        Behavior on opacity {
            enabled: LibraryStore.animation === Library.Smooth
            NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        Behavior on y {
            enabled: LibraryStore.animation === Library.Smooth
            NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        text: LibraryStore.searchText
        onTextChanged: if (LibraryStore.searchText !== text) LibraryStore.searchText = text
    }

    // Left group.
    Row {
        id: leftGroup
        x: Theme.gutter + 14
        y: 28 + (50 - 32) / 2
        spacing: 10

        RoundIconButton {
            objectName: "sidebarToggle"
            symbol: "line.3.horizontal"
            symbolSize: 14
            side: 32
            fill: LibraryStore.showingSidebar ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.10) : Theme.surface
            help: "Browse and sort"
            onClicked: Navigation.toggleSidebar()
        }

        RoundIconButton {
            id: backButton
            objectName: "backButton"
            symbol: "chevron.left"
            symbolSize: 14
            side: 32
            help: "Back"
            visible: opacity > 0.001
            opacity: Navigation.canGoBack ? 1 : 0
            scale: Navigation.canGoBack ? 1 : 0.001
            Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            Behavior on scale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            onClicked: Navigation.back()
        }
    }

    Shortcut {
        objectName: "shortcut.back"
        sequence: "Ctrl+["
        onActivated: Navigation.back()
    }
    Shortcut {
        objectName: "shortcut.rescan"
        sequence: "Ctrl+Shift+R"
        enabled: Shell.hasFolders
        onActivated: LibraryStore.rescan()
    }

    // Right group.
    Row {
        id: rightGroup
        anchors.right: parent.right
        anchors.rightMargin: Theme.gutter
        y: 28 + (50 - 34) / 2
        spacing: 10

        Rectangle {
            objectName: "offlineBadge"
            anchors.verticalCenter: parent.verticalCenter
            width: badgeRow.implicitWidth + 20
            height: badgeRow.implicitHeight + 12
            radius: height / 2
            color: Theme.surface
            visible: opacity > 0.001
            opacity: header.offline ? 1 : 0
            scale: header.offline ? 1 : 0.001
            Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            Behavior on scale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 5
                Text {
                    text: Icons.glyph("wifi.slash")
                    font.family: Icons.family
                    font.pixelSize: 13
                    color: Theme.inkSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Offline"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.inkSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            HelpTip { text: "The Plex server can't be reached. Browsing the saved library." }
        }

        UpdatePill {
            anchors.verticalCenter: parent.verticalCenter
        }

        RoundIconButton {
            objectName: "rescanButton"
            symbol: header.scanning ? "stop.fill" : "arrow.clockwise"
            help: header.scanning ? "Scanning…" : "Rescan library"
            enabled: Shell.hasFolders
            onClicked: LibraryStore.rescan()
        }

        RoundIconButton {
            id: feedbackButton
            objectName: "feedbackMenu"
            symbol: "ladybug"
            help: "Report a bug or request a feature"
            onClicked: feedbackMenu.popup(feedbackButton, 0, feedbackButton.height + 4)
            ThemedMenu {
                id: feedbackMenu
                ThemedMenuItem { text: "Report a Bug…"; onTriggered: Shell.openFeedback("bug", "header") }
                ThemedMenuItem { text: "Request a Feature…"; onTriggered: Shell.openFeedback("feature", "header") }
            }
        }

        RoundIconButton {
            objectName: "settingsButton"
            symbol: "gearshape"
            help: "Settings"
            onClicked: LibraryStore.showingSettings = true
        }
    }
}
