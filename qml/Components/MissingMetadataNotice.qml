import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design

// A warning card for a title without catalogue data. Given the library store, it offers
// "Add TMDB API key" while no key is saved (opening the settings) and, for a title
// (`entryID`), "Search by hand" (opening the match picker for it).
Rectangle {
    id: notice

    property string title
    property string detail
    property var entryID: undefined
    // The library store: read for tmdbKey, written for showingSettings and matchPickerEntryID.
    property var store: null

    readonly property bool needsKey: !store || !store.tmdbKey
    readonly property bool hasEntry: typeof entryID === "string"

    implicitHeight: column.implicitHeight + 40
    radius: 14
    color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.09)
    border.width: 1
    border.color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.22)

    component CapsuleButton: Controls.AbstractButton {
        id: button
        property string symbol
        property bool primary: false
        implicitWidth: row.implicitWidth + 32
        implicitHeight: row.implicitHeight + 18
        background: Rectangle {
            radius: height / 2
            color: button.primary ? Theme.ink : Theme.card
            border.width: button.primary ? 0 : 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.45)
        }
        contentItem: Item {
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Icons.glyph(button.symbol)
                    font.family: Icons.family
                    font.pixelSize: 14
                    color: button.primary ? Theme.background : Theme.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    font.pixelSize: 13
                    font.weight: button.primary ? Font.DemiBold : Font.Medium
                    color: button.primary ? Theme.background : Theme.ink
                }
            }
        }
        PressableStyle { pressedScale: 0.96 }
    }

    Column {
        id: column
        x: 20
        y: 20
        width: notice.width - 40
        spacing: 12

        Row {
            spacing: 9
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("questionmark.circle.fill")
                font.family: Icons.family
                font.pixelSize: 16
                color: Theme.warning
            }
            Text {
                objectName: "noticeTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: notice.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.ink
            }
        }
        Text {
            objectName: "noticeDetail"
            width: parent.width
            text: notice.detail
            wrapMode: Text.Wrap
            font: Theme.fontBody
            color: Theme.inkSecondary
        }
        Text {
            objectName: "tmdbParagraph"
            visible: notice.needsKey
            width: parent.width
            text: "TMDB is a third catalogue Vantile can search alongside TVmaze and Cinemeta. A key is free, and once it's in, Automatic uses TMDB to fill anything the other two are missing."
            wrapMode: Text.Wrap
            font: Theme.fontCaption
            color: Theme.inkSecondary
        }
        Row {
            objectName: "noticeButtons"
            spacing: 10
            CapsuleButton {
                objectName: "addKeyButton"
                visible: notice.needsKey
                primary: true
                symbol: "key.fill"
                text: "Add TMDB API key"
                onClicked: if (notice.store) notice.store.showingSettings = true
            }
            CapsuleButton {
                objectName: "searchByHandButton"
                visible: notice.hasEntry
                symbol: "wand.and.stars"
                text: "Search by hand"
                onClicked: if (notice.store) notice.store.matchPickerEntryID = notice.entryID
            }
        }
    }
}
