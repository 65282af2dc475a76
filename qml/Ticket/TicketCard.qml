import QtQuick
import Vantile.Design
import Vantile.Ticket

// The ticket page framed at its aspect (520 high for 980 wide) over the background colour,
// which shows wherever the page draws nothing. Give it a width; the height follows.
Item {
    id: card

    property QtObject ticket
    // The page's view (TicketPageView), once made.
    readonly property Item page: pageLoader.item

    implicitWidth: 532
    implicitHeight: TicketViews.cardHeight(width)
    height: TicketViews.cardHeight(width)

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Made by address, so the web engine loads with the first card, not with the program.
    Loader {
        id: pageLoader
        anchors.fill: parent
        Component.onCompleted: setSource(Qt.resolvedUrl("TicketPageView.qml"), {
            "ticket": Qt.binding(() => card.ticket)
        })
    }
}
