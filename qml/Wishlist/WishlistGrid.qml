import QtQuick
import Vantile.Design
import Vantile.Library
import Vantile.Search

// The poster cards of one section's wanted titles, in adaptive columns, each with its awaiting
// banner, tooltip, one context-menu item and the entrance by its place in the section. It scrolls
// with the page (`flickable`) and builds only the cards near the page's visible part: the grid
// view covers that part of the section and follows it as the page scrolls. A change of the items
// reflows the cards with Motion.smooth.
Item {
    id: section

    required property WishlistItemModel items
    required property Flickable flickable
    // The top of this grid in the flickable's content.
    property real contentTop: 0
    // The Wishlist section's cards can be removed; the Plex watchlist's copied to the wishlist.
    property bool removable: true
    property string menuText: removable ? "Remove from wishlist" : "Add to Vantile wishlist"
    signal menuChosen(string itemID)

    readonly property int columns: AdaptiveGrid.columns(width)
    readonly property real columnWidth: AdaptiveGrid.columnWidth(width)
    readonly property real cellHeight: AdaptiveGrid.cardWidth * 1.5 + AdaptiveGrid.rowSpacing
    readonly property int rows: Math.ceil(items.count / columns)
    readonly property alias view: view

    implicitHeight: rows > 0 ? rows * cellHeight - AdaptiveGrid.rowSpacing : 0
    Behavior on implicitHeight {
        NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
    }

    GridView {
        id: view
        objectName: "wishlistGrid"
        // The band of the section the page shows, and a screen's worth beyond it each way.
        readonly property real reach: section.flickable ? section.flickable.height : 800
        readonly property real pageTop: section.flickable ? section.flickable.contentY - section.contentTop : 0
        readonly property real fullHeight: Math.max(section.implicitHeight, section.rows * section.cellHeight)
        x: AdaptiveGrid.inset(section.width)
        width: section.columns * (section.columnWidth + AdaptiveGrid.spacing)
        height: Math.min(fullHeight, reach * 3)
        y: Math.max(0, Math.min(fullHeight - height, pageTop - reach))
        interactive: false
        currentIndex: -1
        highlightFollowsCurrentItem: false
        cellWidth: section.columnWidth + AdaptiveGrid.spacing
        cellHeight: section.cellHeight
        model: section.items
        // The content under the band the view covers.
        Binding on contentY { value: view.y }

        delegate: Item {
            id: cell
            objectName: "wishlistCell"
            required property int index
            required property string itemID
            required property string title
            required property string year
            required property bool isShow
            required property string posterURL
            required property string toolTip
            width: view.cellWidth
            height: view.cellHeight
            Item {
                id: cardHolder
                x: (section.columnWidth - AdaptiveGrid.cardWidth) / 2
                width: AdaptiveGrid.cardWidth
                height: AdaptiveGrid.cardWidth * 1.5
                PosterCard {
                    objectName: "wishlistCard"
                    width: AdaptiveGrid.cardWidth
                    title: cell.title
                    year: cell.year
                    isShow: cell.isShow
                    posterURL: cell.posterURL
                    awaiting: true
                    // A wanted title has nothing to open.
                    onOpen: {}
                    showsWatchedPill: false
                    onContextMenu: (x, y) => cell.popupMenu(x, y)
                    HelpTip { text: cell.toolTip; delay: 700 }
                }
                Entrance { index: cell.index }
            }
            // The card's one menu item; made as it opens, gone once it closes.
            function popupMenu(x, y) {
                const menu = menuComponent.createObject(cell);
                menu.closed.connect(() => {
                    if (menu && typeof menu.destroy === "function") menu.destroy();
                });
                menu.popup(cardHolder, x, y);
                return menu;
            }
            Component {
                id: menuComponent
                ThemedMenu {
                    objectName: "wishlistMenu"
                    ThemedMenuItem {
                        objectName: "wishlistMenuItem"
                        text: section.menuText
                        onTriggered: section.menuChosen(cell.itemID)
                    }
                }
            }
        }

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        move: Transition {
            NumberAnimation { properties: "x,y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        displaced: Transition {
            NumberAnimation { properties: "x,y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
            NumberAnimation { property: "opacity"; to: 1; duration: Motion.fade.duration }
        }
    }
}
