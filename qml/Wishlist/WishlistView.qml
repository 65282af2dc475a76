import QtQuick
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Search

// The wishlist page: its header, the add box that finds titles in the catalogue, the wanted
// titles as poster cards awaiting their files, and with the Plex source the Plex watchlist
// (without what the library has) to copy from. Each time the page comes on screen it refreshes
// the Plex watchlist once; the refresh stops when the page leaves.
Item {
    id: page
    objectName: "wishlistView"

    property bool onScreen: true
    readonly property alias facts: facts
    readonly property alias search: search
    readonly property alias scroller: scroller

    WishlistPage {
        id: facts
        onScreen: page.onScreen
    }
    WishlistSearch {
        id: search
    }

    Flickable {
        id: scroller
        objectName: "wishlistScroll"
        anchors.fill: parent
        topMargin: 90
        contentWidth: width
        contentHeight: column.y + column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: PageScrollBar {}

        Column {
            id: column
            x: Theme.gutter
            y: 24
            width: scroller.width - 2 * Theme.gutter
            spacing: 26

            Column {
                objectName: "wishlistHeader"
                spacing: 6
                width: parent.width
                Text {
                    objectName: "wishlistTitle"
                    text: "Wishlist"
                    font.pixelSize: 28
                    font.bold: true
                    color: Theme.ink
                }
                Text {
                    width: parent.width
                    text: "Titles you want but don't have yet. Each one leaves the list the moment the library gains it."
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.inkSecondary
                }
            }

            AddBox {
                width: parent.width
                search: search
            }

            WishlistSection {
                id: wishSection
                objectName: "wishlistSection"
                width: parent.width
                title: "Wishlist"
                count: facts.wishlist.count
                Text {
                    objectName: "wishlistEmpty"
                    visible: facts.wishlist.count === 0
                    text: "Nothing here yet. Heard about something? Add it above."
                    font.pixelSize: 13
                    color: Theme.inkSecondary
                }
                WishlistGrid {
                    visible: facts.wishlist.count > 0
                    width: wishSection.width
                    height: implicitHeight
                    items: facts.wishlist
                    flickable: scroller
                    contentTop: column.y + wishSection.y + wishSection.contentY
                    removable: true
                    onMenuChosen: itemID => facts.remove(itemID)
                }
            }

            WishlistSection {
                id: plexSection
                objectName: "plexSection"
                visible: facts.showsPlexSection
                width: parent.width
                title: "Plex Watchlist"
                count: facts.plexWatchlist.count
                Text {
                    objectName: "plexEmpty"
                    visible: facts.plexWatchlist.count === 0
                    width: plexSection.width
                    wrapMode: Text.Wrap
                    text: "Nothing on your Plex watchlist that the library doesn't already have."
                    font.pixelSize: 13
                    color: Theme.inkSecondary
                }
                WishlistGrid {
                    visible: facts.plexWatchlist.count > 0
                    width: plexSection.width
                    height: implicitHeight
                    items: facts.plexWatchlist
                    flickable: scroller
                    contentTop: column.y + plexSection.y + plexSection.contentY
                    removable: false
                    onMenuChosen: itemID => facts.copyToWishlist(itemID)
                }
            }
        }
    }
}
