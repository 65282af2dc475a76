import QtQuick
import Vantile.Design

// Every shared component and surface on one 1280 x 800 page, for looking at (not part of the
// application's pages).
Item {
    id: gallery
    width: 1280
    height: 800

    QtObject {
        id: fakeStore
        property string tmdbKey: ""
        property bool showingSettings: false
        property var matchPickerEntryID: null
    }

    AmbientBackground { anchors.fill: parent }

    Column {
        x: Theme.gutter
        y: 24
        width: 600
        spacing: 18

        SearchField { placeholder: "Search films and shows" }
        SearchField { objectName: "focusedSearch"; placeholder: "Search"; text: "Glass Orchard" }

        SectionHeader { width: parent.width; title: "Continue Watching"; count: 12; action: function() {} }
        SectionHeader { width: parent.width; title: "Recently Added" }

        SeasonPills { seasons: [0, 1, 2, 3, 4]; selected: 2 }

        Row {
            spacing: 8
            Chip { text: "Drama" }
            Chip { text: "Science Fiction" }
            Chip { text: "Selected"; filled: true }
        }

        Column {
            spacing: 8
            ProgressBar { width: 200; height: 4; value: 0.5 }
            ProgressBar { width: 200; height: 4; value: -0.3 }
            ProgressBar { width: 200; height: 6; value: 1.7 }
        }

        MissingMetadataNotice {
            width: parent.width
            title: "No match found"
            detail: "Vantile could not find this title in the catalogues it searched."
            entryID: "show:the-expanse"
            store: fakeStore
        }
    }

    Column {
        x: 680
        y: 24
        width: 560
        spacing: 18

        Rail {
            width: parent.width
            height: implicitHeight
            focusedID: null
            Repeater {
                model: 6
                Rectangle {
                    property string railID: "card" + index
                    width: 120
                    height: 180
                    radius: 12
                    color: Theme.card
                    border.width: 1
                    border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.08)
                    Text {
                        anchors.centerIn: parent
                        text: "Card " + (index + 1)
                        color: Theme.ink
                        font: Theme.fontCardTitle
                    }
                    CardTilt { cornerRadius: 12 }
                }
            }
        }

        Row {
            spacing: 16
            Rectangle {
                width: 160
                height: 100
                radius: 12
                color: Theme.surface
                clip: true
                Shimmer { anchors.fill: parent; phase: 0.2; Component.onCompleted: children[1].running = false }
            }
            Item {
                width: 200
                height: 100
                GlassPanel { anchors.fill: parent; cornerRadius: 18 }
                Text {
                    anchors.centerIn: parent
                    text: "Glass panel"
                    color: Theme.ink
                    font: Theme.fontBody
                }
            }
            Item {
                width: 160
                height: 44
                GlassCapsule { anchors.fill: parent }
                Text {
                    anchors.centerIn: parent
                    text: "Glass capsule"
                    color: Theme.inkSecondary
                    font: Theme.fontCaption
                }
            }
        }

        Text { text: "Section"; font: Theme.fontSection; color: Theme.ink }
        Text { text: "Card title"; font: Theme.fontCardTitle; color: Theme.ink }
        Text { text: "Body text in the theme's body style"; font: Theme.fontBody; color: Theme.inkSecondary }
        Text { text: "CAPTION"; font: Theme.fontCaption; color: Theme.inkSecondary }
        Row {
            spacing: 8
            Repeater {
                model: [Theme.background, Theme.surface, Theme.card, Theme.ink, Theme.inkSecondary, Theme.accent, Theme.warning, Theme.star]
                Rectangle { width: 40; height: 40; radius: 6; color: modelData; border.width: 1; border.color: "#808080" }
            }
        }
    }

    ArrowHint {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        showing: true
    }
}
