import QtQuick
import Vantile.Design
import Vantile.Detail

// The top of the page: the backdrop bleeding to the window's edges and 90 points above the
// page, and over its foot the poster with the hero text and the action row beside it. With a
// backdrop the row sits 64 points below the backdrop's foot and the header keeps 64 points
// below it; without one the header is just the row.
Item {
    id: header
    objectName: "cinematicHeader"

    required property Item page
    // The light-on-dark variant of the hero text and the buttons.
    readonly property bool modern: facts.modern

    readonly property HeaderFacts facts: HeaderFacts { entryID: header.page.entryID }
    readonly property bool hasBackdrop: facts.hasBackdrop
    readonly property real lift: hasBackdrop ? 64 : 0
    // The layers' common height, their foot at the bottom: the backdrop's 540 points in the
    // page (630 with the hidden top) or the row, whichever is taller.
    readonly property real stackHeight: hasBackdrop ? Math.max(540, frontRow.height) : frontRow.height

    width: parent ? parent.width : 0
    implicitHeight: stackHeight + lift

    Loader {
        objectName: "backdropLoader"
        active: header.hasBackdrop
        x: -header.page.contentInset
        y: header.stackHeight - 630
        width: header.width + 2 * header.page.contentInset
        height: 630
        sourceComponent: Backdrop {
            url: header.facts.backdropURL
            focal: header.facts.focal
            zoom: header.facts.zoom
            modern: header.facts.modern
        }
    }

    Item {
        id: frontRow
        objectName: "frontRow"

        readonly property real posterWidth: 177
        readonly property real posterHeight: 265.5
        readonly property real restX: posterWidth + 24
        readonly property real restWidth: Math.max(0, width - restX)
        // Hero text, spacing, a spacer of at least 24, spacing and the action row with its
        // 44 points on the right, each at its ideal width.
        readonly property bool wide: hero.implicitWidth + 3 * 24 + actions.implicitWidth + 44 <= restWidth
        readonly property real restHeight: wide ? Math.max(hero.height, actionSlot.height)
                                                : hero.height + 18 + actionSlot.height

        width: header.width
        height: Math.max(posterHeight, restHeight)
        y: header.stackHeight - height + header.lift

        PosterView {
            objectName: "posterView"
            page: header.page
            facts: header.facts
            width: frontRow.posterWidth
            height: frontRow.posterHeight
            y: frontRow.height - height
            Entrance { index: 0 }
        }

        Item {
            id: heroSlot
            objectName: "heroSlot"
            x: frontRow.restX
            width: frontRow.wide ? frontRow.restWidth - actionSlot.width - 3 * 24 : frontRow.restWidth
            height: hero.height
            y: frontRow.wide ? frontRow.height - height : frontRow.height - frontRow.restHeight
            HeroText {
                id: hero
                page: header.page
                width: heroSlot.width
                height: implicitHeight
            }
        }

        Item {
            id: actionSlot
            objectName: "actionSlot"
            x: frontRow.wide ? frontRow.width - width : frontRow.restX
            y: frontRow.height - height
            // The row at its ideal size, 10 points above the foot; 44 on the right when wide.
            width: actions.implicitWidth + (frontRow.wide ? 44 : 0)
            height: actions.implicitHeight + 10
            ActionRow {
                id: actions
                page: header.page
                width: implicitWidth
                height: implicitHeight
            }
            Entrance { index: 2 }
        }
    }
}
