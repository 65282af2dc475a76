import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Detail
import Vantile.Search
import Vantile.Settings
import Vantile.App

// The main window's content: the page the store's navigation fields choose (the welcome page
// while the library is not configured), the header bar over it, the sliding library sidebar,
// the arrivals' flight layer, and the sheets and alerts of the window. Escape steps back one
// level.
Item {
    id: root
    objectName: "rootView"

    property bool showingWhatsNew: false
    readonly property bool configured: LibraryStore.isConfigured
    property bool lastConfigured: configured
    // -1: the welcome page; otherwise a Navigation page.
    readonly property int pageKind: configured ? Navigation.page : -1
    readonly property bool modalUp: settingsSheet.visible || tvBetaSheet.visible || newFolderSheet.visible
                                    || matchPickerSheet.visible || whatsNewSheet.visible
                                    || offlineAlert.visible || problemAlert.visible || handOffAlert.visible

    signal openTicketWindow()

    implicitWidth: Theme.crtLayout ? 640 : 1120
    implicitHeight: Theme.crtLayout ? 480 : 720

    function offerTicket() {
        if (Shell.takeTicketOffer(root.showingWhatsNew)) root.openTicketWindow();
    }

    AmbientBackground {
        objectName: "ambientBackground"
        anchors.fill: parent
        source: LibraryViews.ambientArtwork
    }

    // The page area.
    Item {
        id: pageArea
        objectName: "pageArea"
        anchors.fill: parent

        PageSlot {
            objectName: "page.welcome"
            anchors.fill: parent
            shown: root.pageKind === -1
            sourceComponent: Component { WelcomeView {} }
        }
        PageSlot {
            objectName: "page.home"
            anchors.fill: parent
            shown: root.pageKind === Navigation.Home
            insertX: -18
            sourceComponent: Component { HomeView { topBanner: Component { UpdateBanner { gapBelow: Theme.sectionGap } } } }
        }
        PageSlot {
            id: searchSlot
            objectName: "page.search"
            anchors.fill: parent
            shown: root.pageKind === Navigation.Search
            insertY: 10
            removeY: 10
            // The search text while it searches; the page keeps its term while it fades out.
            property string term
            function takeTerm() {
                if (Navigation.searching) term = LibraryStore.searchText;
            }
            Connections {
                target: LibraryStore
                function onSearchTextChanged() { searchSlot.takeTerm(); }
            }
            Component.onCompleted: takeTerm()
            sourceComponent: Component { SearchResultsView { term: searchSlot.term } }
        }
        PageSlot {
            id: wishlistSlot
            objectName: "page.wishlist"
            anchors.fill: parent
            shown: root.pageKind === Navigation.Wishlist
            insertX: 20
            sourceComponent: Component { WishlistView { onScreen: wishlistSlot.shown } }
        }
        PageSlot {
            objectName: "page.browse"
            anchors.fill: parent
            shown: root.pageKind === Navigation.Browse
            insertX: 20
            sourceComponent: Component { BrowseView { filter: Navigation.pageFilter } }
        }
        PageSlot {
            id: detailSlot
            objectName: "page.detail"
            anchors.fill: parent
            shown: root.pageKind === Navigation.Detail
            // One page for every title opened in a row; it keeps its title while it fades out.
            property string entryID
            Binding on entryID {
                when: detailSlot.shown
                value: Navigation.detailEntryID
                restoreMode: Binding.RestoreNone
            }
            sourceComponent: Component {
                DetailView {
                    entryID: detailSlot.entryID
                    onScreen: detailSlot.shown
                }
            }
        }
    }

    HeaderBar {
        id: header
        objectName: "headerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    // Said when an open panel could not be shown, until one is.
    Item {
        objectName: "panelProblem"
        readonly property string text: Shell.panelProblem
        visible: text.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.height + 10
        width: problemLine.implicitWidth + 28
        height: problemLine.implicitHeight + 14
        GlassCapsule {
            anchors.fill: parent
        }
        Text {
            id: problemLine
            anchors.centerIn: parent
            text: parent.text
            font: Theme.fontBody
            color: Theme.warning
        }
    }

    // The sliding sidebar, over everything but the flight layer.
    Item {
        id: sidebarLayer
        objectName: "sidebarLayer"
        anchors.fill: parent
        readonly property bool open: LibraryStore.showingSidebar
        visible: open || dim.opacity > 0.001

        Rectangle {
            id: dim
            objectName: "sidebarDim"
            anchors.fill: parent
            color: "black"
            opacity: sidebarLayer.open ? 0.22 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
            MouseArea {
                anchors.fill: parent
                enabled: sidebarLayer.open
                onClicked: Navigation.closeSidebar()
            }
        }
        LibrarySidebar {
            id: sidebar
            objectName: "librarySidebar"
            width: 236
            height: parent.height
            x: sidebarLayer.open ? 0 : -width
            Behavior on x { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
        }
    }

    ArrivalFlightLayer {
        anchors.fill: parent
    }

    SaveFailureNotice {
        objectName: "saveFailureNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        text: LibraryStore.saveFailureNotice
    }

    Shortcut {
        objectName: "shortcut.escape"
        sequence: "Escape"
        enabled: !root.modalUp
        onActivated: Navigation.escape()
    }

    // ---- sheets (their views join as they become part of the program)

    WhatsNewView {
        id: whatsNewSheet
        objectName: "sheet.whatsNew"
        visible: root.showingWhatsNew
        onClosed: {
            root.showingWhatsNew = false;
            root.offerTicket();
        }
    }
    NewFolderSheet {
        id: newFolderSheet
        objectName: "sheet.newFolder"
        visible: Shell.hasNewFolderRequest
        entryID: FolderViews.requestedEntryID
        onClosed: Shell.clearNewFolderRequest()
    }
    TVBetaInviteView {
        id: tvBetaSheet
        objectName: "sheet.tvBeta"
        visible: LibraryStore.showingTVBetaInvite
        onClosed: LibraryStore.showingTVBetaInvite = false
    }
    SettingsSheet {
        id: settingsSheet
        objectName: "sheet.settings"
        updater: Shell.updater
        installer: Shell.installer
        visible: LibraryStore.showingSettings
        onClosed: LibraryStore.showingSettings = false
    }
    MatchPickerSheet {
        id: matchPickerSheet
        objectName: "sheet.matchPicker"
        entryID: LibraryStore.matchPickerEntryID || ""
        // Shown once entryID has the store's id too: the sheet copies its title as it opens.
        visible: Shell.matchPickerEntryExists && entryID === (LibraryStore.matchPickerEntryID || "")
        onClosed: LibraryStore.matchPickerEntryID = null
    }

    // ---- alerts

    MoveOfferDialog {
        objectName: "moveOfferDialogs"
        installer: Shell.installer
    }

    RootAlert {
        id: offlineAlert
        objectName: "alert.offline"
        title: "Not available offline"
        readonly property bool wanted: LibraryStore.offlineNotice !== undefined && LibraryStore.offlineNotice !== null
        message: wanted ? LibraryStore.offlineNotice : ""
        visible: wanted
        buttons: [
            { text: "OK", action: function() { LibraryStore.offlineNotice = null; } },
            { text: "Offline Settings…", action: function() {
                LibraryStore.offlineNotice = null;
                LibraryStore.showingSettings = true;
            } }
        ]
        onClosed: LibraryStore.offlineNotice = null
    }
    RootAlert {
        id: problemAlert
        objectName: "alert.playbackProblem"
        title: "Vantile can't play this one"
        message: Shell.playbackProblemTitle
        visible: Shell.hasPlaybackProblem
        buttons: [
            { text: "OK", action: function() { Shell.clearPlaybackProblem(); } },
            { text: Shell.playbackProblemAction, action: function() { Shell.actOnPlaybackProblem(); } }
        ]
        onClosed: Shell.clearPlaybackProblem()
    }
    RootAlert {
        id: handOffAlert
        objectName: "alert.handOff"
        readonly property var notice: LibraryStore.handOffNotice
        readonly property bool wanted: notice !== undefined && notice !== null
        title: wanted ? notice.title : ""
        message: wanted ? notice.message : ""
        visible: wanted
        buttons: [
            { text: "OK", action: function() { LibraryStore.handOffNotice = null; } },
            { text: "Choose a Player…", action: function() {
                LibraryStore.handOffNotice = null;
                LibraryStore.showingSettings = true;
            } }
        ]
        onClosed: LibraryStore.handOffNotice = null
    }

    // ---- launch offers

    Connections {
        target: Shell
        function onShowTicketWindowRequested() { root.openTicketWindow(); }
    }
    Connections {
        target: Shell.ticket
        function onRecordChanged() { root.offerTicket(); }
    }
    onConfiguredChanged: {
        if (configured === lastConfigured) return;
        lastConfigured = configured;
        offerTicket();
    }
    Component.onCompleted: {
        if (!configured) return;
        if (Shell.whatsNewDue()) showingWhatsNew = true;
        else offerTicket();
    }
}
