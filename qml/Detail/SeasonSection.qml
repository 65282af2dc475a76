import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Detail

// A show's seasons: the header row with the season pills and the selected season's summary, then
// the season's episode cards, or its unplaced files when the guide has no episode for it. The
// selected season is the page's.
Column {
    id: section
    objectName: "seasonSection"

    required property Item page

    width: parent ? parent.width : 0
    spacing: 18
    visible: facts.isShow

    readonly property bool showsCards: facts.hasGuide
    // The title and season the row of cards was built for.
    property string rowIdentity

    SeasonFacts {
        id: facts
        objectName: "seasonFacts"
        entryID: section.page.entryID
        season: section.page.season
        // Another season or title builds a fresh row of cards, scrolled to the start.
        onChanged: {
            const identity = entryID + "|" + season;
            if (identity === section.rowIdentity) return;
            section.rowIdentity = identity;
            episodeRow.active = false;
            episodeRow.active = true;
        }
    }

    Item {
        id: header
        width: section.width
        height: Math.max(heading.implicitHeight, pillsScroll.height, summary.implicitHeight)

        Text {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Seasons")
            font.pixelSize: 24
            font.weight: Font.Bold
            color: Theme.ink
        }

        Flickable {
            id: pillsScroll
            objectName: "seasonPillsScroll"
            anchors.verticalCenter: parent.verticalCenter
            x: heading.width + 20
            width: Math.max(0, Math.min(pills.implicitWidth, section.width - heading.width - summary.implicitWidth - 40))
            height: pills.implicitHeight + 4
            contentWidth: pills.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            SeasonPills {
                id: pills
                objectName: "seasonPills"
                y: 2
                seasons: facts.seasons
                onSelectedChanged: if (section.page.season !== selected) section.page.season = selected
            }
            // The pills write the page's season; the page's season is what they show.
            Binding { target: pills; property: "selected"; value: section.page.season }
        }

        SeasonSummary {
            id: summary
            anchors.verticalCenter: parent.verticalCenter
            x: pillsScroll.x + pillsScroll.width + (pillsScroll.width > 0 ? 20 : 0)
            facts: facts
        }
    }

    // The season's cards in guide order, made as they scroll into view.
    Loader {
        id: episodeRow
        objectName: "episodeRowLoader"
        width: section.width
        visible: section.showsCards
        sourceComponent: section.showsCards ? cardsRow : null
        onLoaded: item.opacity = 1
    }

    Component {
        id: cardsRow
        ListView {
            id: list
            objectName: "episodeRow"
            width: section.width
            height: 202 + 20
            orientation: ListView.Horizontal
            spacing: 20
            leftMargin: 2
            rightMargin: 2
            topMargin: 10
            bottomMargin: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: facts.episodes
            opacity: 0
            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

            delegate: EpisodeCard {
                id: card
                required property int index
                required property var model
                objectName: "episodeCard:" + model.episodeID
                y: 0
                season: model.season
                number: model.number
                title: model.title
                overview: model.overview
                thumbnail: model.thumbnail
                airDate: model.airDate
                hasFile: model.hasFile
                filename: model.filename
                sizeBytes: model.sizeBytes
                isWatched: model.isWatched
                fileCount: model.fileCount
                onToggleWatched: facts.toggleWatched(card.index)
                onOpenFile: facts.open(card.index)
                onReveal: facts.reveal(card.index)
                onAddFile: facts.addFile(card.index)
                onPlayPart: part => facts.playPart(card.index, part)
                Entrance { index: card.index }
            }
        }
    }

    // In the cards' place while the season has no guide episodes; its open groups go with it.
    Loader {
        width: section.width
        active: !section.showsCards && facts.isShow
        visible: active
        sourceComponent: UnplacedFilesNotice {
            width: section.width
            entryID: section.page.entryID
            season: section.page.season
        }
    }
}
