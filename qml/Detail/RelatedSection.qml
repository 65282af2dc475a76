import QtQuick
import Vantile.Design
import Vantile.Library
import Vantile.Detail

// Other titles of the library that share a genre with this one, as cards with what they have in
// common; only while there are any. Opening a card shows its title on this page.
Column {
    id: section
    objectName: "relatedSection"

    required property Item page

    width: parent ? parent.width : 0
    spacing: 14
    visible: related.count > 0

    RelatedTitles {
        id: related
        entryID: section.page.entryID
    }

    SectionHeader {
        width: parent.width
        title: qsTr("More like this")
        count: related.count
    }

    FontMetrics { id: titleMetrics; font: Theme.fontCardTitle }
    FontMetrics { id: captionMetrics; font: Theme.fontCaption }

    // Made again for another title, so its row starts scrolled to the start.
    Loader {
        id: row
        width: parent.width
        height: 8 + 150 * 1.5 + 7 + titleMetrics.height + 7 + captionMetrics.height + 8
        sourceComponent: ListView {
            objectName: "relatedRow"
            orientation: ListView.Horizontal
            spacing: Theme.posterGap
            leftMargin: 2
            rightMargin: 2
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: related.titles
            delegate: Column {
                id: item
                objectName: "relatedItem"
                required property int index
                required property var model

                width: 150
                spacing: 7

                Entrance { index: item.index }

                EntryCard {
                    objectName: "relatedCard"
                    width: 150
                    entryID: item.model.entryID
                    title: item.model.title
                    year: item.model.year
                    isShow: item.model.isShow
                    episodeCount: item.model.episodeCount
                    unmatched: item.model.unmatched
                    posterURL: item.model.posterURL
                    progress: item.model.progress
                    isWatched: item.model.isWatched
                    isWatchLater: item.model.isWatchLater
                    isNew: item.model.isNew
                    tagColors: item.model.tagColors
                    hasFiles: item.model.hasFiles
                    hasCustomPoster: item.model.hasCustomPoster
                    canReveal: item.model.canReveal
                }

                Text {
                    objectName: "relatedTitle"
                    width: 150
                    text: item.model.title
                    color: Theme.ink
                    font: Theme.fontCardTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                Text {
                    objectName: "relatedCaption"
                    width: 150
                    text: item.model.sharedGenres
                    color: Theme.inkSecondary
                    font: Theme.fontCaption
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    Connections {
        target: section.page
        function onEntryIDChanged() {
            row.active = false;
            row.active = true;
        }
    }
}
