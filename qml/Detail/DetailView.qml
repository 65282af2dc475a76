import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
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
    // False while the page leaves the screen (the root view fades it out).
    property bool onScreen: true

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

    readonly property string title: rules.title
    // The page's rules, and its scroll reading (the top of the content against the top of the
    // view, positive while the content is pulled below its top).
    readonly property DetailPage facts: rules
    readonly property ScrollProbe probe: scrollProbe
    readonly property Flickable scroller: scroll

    DetailPage {
        id: rules
        entryID: page.entryID
        onScreen: page.onScreen
        onSeasonReset: season => page.season = season
    }

    ScrollProbe {
        id: scrollProbe
        position: scroll.originY - scroll.topMargin - scroll.contentY
    }

    Flickable {
        id: scroll
        objectName: "detailScroll"
        anchors.fill: parent
        // The content starts below the window's header bar; the backdrop bleeds up under it.
        topMargin: 90
        contentY: -90
        contentWidth: width
        contentHeight: content.height
        clip: true
        // The content can be pulled below its top (the probe's "show" half needs it).
        boundsBehavior: Flickable.DragAndOvershootBounds
        boundsMovement: Flickable.FollowBoundsBehavior

        T.ScrollBar.vertical: PageScrollBar {}

        WheelOvershoot { flickable: scroll }

        Column {
            id: content
            x: page.contentInset
            width: scroll.width - 2 * page.contentInset
            spacing: 28
            // The probe's place: a row of height 0 that the stack's spacing follows.
            topPadding: spacing
            bottomPadding: 28

            CinematicHeader { id: header; objectName: "cinematicHeader"; page: page }
            Loader {
                objectName: "missingMetadata"
                width: parent.width
                active: rules.isUnmatched
                visible: active
                sourceComponent: Component {
                    MissingMetadataNotice {
                        objectName: "missingMetadataNotice"
                        title: qsTr("Missing metadata")
                        detail: rules.missingMetadataDetail
                        entryID: page.entryID
                        store: LibraryStore
                        Entrance { index: 1 }
                    }
                }
            }
            SeasonSection { objectName: "seasonSection"; page: page; visible: rules.isShow }
            ExtrasSection { objectName: "extrasSection"; page: page }
            CastSection { objectName: "castSection"; page: page; visible: rules.hasCast }
            FilesSection { objectName: "filesSection"; page: page }
            RelatedSection { objectName: "relatedSection"; page: page; visible: rules.hasRelated }
        }
    }

    ArtworkSheet { page: page }
    MatchPickerSheet {
        entryID: page.entryID
        visible: page.showingMatchPicker
        onClosed: page.showingMatchPicker = false
    }

    Component.onDestruction: rules.onScreen = false
}
