import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Detail

// The page of one title: a vertical scroll page that opens with the cinematic header and goes on
// with the title's seasons, extras, cast, files and related titles. The root view keeps one page
// and hands it another title's id when the selection moves from title to title.
Item {
    id: page
    objectName: "detailView"

    property string entryID

    // The page's state, read and written by its sections.
    property int season: 1
    property bool showingMatchPicker: false
    property bool showingFiles: false
    property bool posterHovering: false
    property bool showingArtwork: false
    // The header's light-on-dark variant ("modern" style with a backdrop shown).
    readonly property bool modern: header.modern
    // The page's horizontal padding; the header's backdrop bleeds past it to the window edges.
    readonly property real contentInset: Theme.gutter + 32

    Flickable {
        id: scroll
        objectName: "detailScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 28
        clip: true

        Column {
            id: content
            x: page.contentInset
            width: scroll.width - 2 * page.contentInset
            spacing: 28

            CinematicHeader { id: header; page: page }
            SeasonSection { page: page }
            SpecialFeaturesSection { page: page }
            CastSection { page: page }
            FilesSection { page: page }
            RelatedSection { page: page }
        }
    }
}
