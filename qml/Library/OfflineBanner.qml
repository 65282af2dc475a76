import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// That the Plex server cannot be reached, and what still plays.
NoticeBanner {
    symbol: "wifi.slash"
    title: qsTr("You're offline")
    detail: LibraryViews.store.localCopyCount > 0
        ? qsTr("Browsing your saved library. Titles with a copy in your local folders still play; everything else waits for the server.")
        : qsTr("Browsing your saved library. Nothing can play until the server is back — add folders with local copies in Settings to watch offline.")
    buttonText: qsTr("Try again")
    fill: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.7)
    strokeColor: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    onAct: LibraryViews.reconnect()
}
