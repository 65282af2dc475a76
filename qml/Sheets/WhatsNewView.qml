import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Settings

// The beta's welcome over the main window, 520 by 620: a header, the ten things that are new
// in a scrolling list whose rows enter one after another, and "Get started" (Return too), which
// records the running version and closes the sheet. There is no other way out: Escape and a
// press outside do nothing.
Dialog {
    id: sheet

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 520
    height: 620
    padding: 0
    closePolicy: Popup.NoAutoClose
    header: null
    footer: null

    // Shown as they are, in this order.
    readonly property var items: [
        { symbol: "ticket.fill", title: "Your ticket", detail: "Every computer tears the next numbered ticket off the roll. Yours carries the Beta Tester stamp for good; find it in Library ▸ Your Ticket or at the top of Settings. Share your invite code: a friend who enters it gets a Guest stamp with your name on it, and their name lands on your ticket. Three or more and it flips." },
        { symbol: "ant.fill", title: "Report a bug", detail: "Help ▸ Report a Bug opens a short form on the website with your version and computer filled in, and you can stay anonymous. The beta runs until 24 November 2026." },
        { symbol: "wifi.slash", title: "Works offline", detail: "Your Plex library, artwork and watch history live on this computer, so browsing never needs the server. Add folders with copies of your files in Settings ▸ Offline and those titles play from the drive — automatically when the server is away, or always if you prefer." },
        { symbol: "hare.fill", title: "Faster scrolling", detail: "Posters are warmed at launch and read ahead as you scroll, and hovering a card loads its page before you click." },
        { symbol: "terminal.fill", title: "vantile, in the terminal", detail: "Install it from Settings ▸ Command line: `vantile ls`, `vantile play \"Title\" S02E04`, `vantile resume`. Playback opens here, so your place stays shared." },
        { symbol: "aspectratio", title: "Crop and aspect", detail: "Fit, Fill, Zoom to 4:3 and forced ratios in the player's new crop menu — press C to cycle. Pick a default in Settings ▸ Advanced." },
        { symbol: "tv", title: "CRT mode", detail: "For a computer on a tube: a 4:3, high-contrast layout, 4:3 video by default, true standard-definition colour (NTSC gamma and primaries, broadcast levels), and an interlace-safe setting. Tucked under Settings ▸ Advanced. On Apple TV, Settings ▸ Display stretches everything for a 4:3 set through a composite converter." },
        { symbol: "arrow.up.forward.app.fill", title: "Open in Plex, IINA, VLC or any app", detail: "Choose an external player in Settings ▸ Playback; every card gains an \"Open in…\" item, and Plex titles open straight in the Plex app." },
        { symbol: "forward.end.fill", title: "Next episode, and captions when you rewind", detail: "Episodes roll straight into the next one here and on Apple TV. Jump back 10 seconds to 2 minutes and captions come on until you're past where you were — then go off again." },
        { symbol: "sidebar.left", title: "The sidebar works from a title page", detail: "Picking a category or a tag from the ☰ menu while on a movie or show now takes you there." }
    ]

    function getStarted() {
        WhatsNew.markSeen();
        sheet.close();
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration; easing: Motion.fade.easing }
        NumberAnimation {
            property: "scale"; from: Motion.damped ? 1 : 0.97; to: 1
            duration: Motion.smooth.duration; easing: Motion.smooth.easing
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: Motion.fade.duration; easing: Motion.fade.easing }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.42 : 0.22)
    }

    background: Rectangle {
        radius: 12
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.14)
    }

    // Made as the sheet opens, so the rows enter each time it shows.
    contentItem: Loader {
        active: sheet.visible
        sourceComponent: Item {
            id: body
            objectName: "whatsNewBody"

            Shortcut {
                sequences: ["Return", "Enter"]
                onActivated: sheet.getStarted()
            }

            Column {
                id: heading
                objectName: "whatsNewHeader"
                width: parent.width
                topPadding: 34
                bottomPadding: 26
                spacing: 8

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Icons.glyph("checkmark.seal.fill")
                    font.family: Icons.family
                    font.pixelSize: 26
                    font.weight: Font.Medium
                    color: Theme.ink
                }
                Text {
                    objectName: "whatsNewTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Welcome to the Vantile beta"
                    font.pixelSize: 26
                    font.weight: Font.Bold
                    color: Theme.ink
                }
                Text {
                    objectName: "whatsNewSubtitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Your ticket, a report button and what else is new in this beta."
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }
            }

            Flickable {
                id: scroller
                objectName: "whatsNewScroll"
                anchors.top: heading.bottom
                anchors.bottom: divider.top
                width: parent.width
                clip: true
                contentWidth: width
                contentHeight: list.height
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                    contentItem: Rectangle {
                        implicitWidth: 6
                        implicitHeight: 40
                        radius: 3
                        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.3)
                    }
                }

                Column {
                    id: list
                    objectName: "whatsNewList"
                    x: 30
                    width: scroller.width - 60
                    bottomPadding: 24
                    spacing: 20

                    Repeater {
                        model: sheet.items

                        Row {
                            id: row
                            required property var modelData
                            required property int index

                            objectName: "whatsNewRow"
                            width: list.width
                            spacing: 14

                            Entrance { index: row.index }

                            Rectangle {
                                width: 34
                                height: 34
                                radius: 17
                                color: Theme.card
                                Text {
                                    anchors.centerIn: parent
                                    text: Icons.glyph(row.modelData.symbol)
                                    font.family: Icons.family
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.ink
                                }
                            }
                            Column {
                                width: row.width - 34 - row.spacing
                                spacing: 3
                                Text {
                                    objectName: "whatsNewItemTitle"
                                    width: parent.width
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: Theme.ink
                                }
                                Text {
                                    objectName: "whatsNewItemDetail"
                                    width: parent.width
                                    text: row.modelData.detail
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: Theme.fontBody
                                    color: Theme.inkSecondary
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: divider
                anchors.bottom: footerArea.top
                width: parent.width
                height: 1
                color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
            }

            Item {
                id: footerArea
                anchors.bottom: parent.bottom
                width: parent.width
                height: startButton.height + 40

                AbstractButton {
                    id: startButton
                    objectName: "getStartedButton"
                    x: 20
                    y: 20
                    width: parent.width - 40
                    topPadding: 12
                    bottomPadding: 12
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    text: "Get started"
                    contentItem: Text {
                        text: startButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.background
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.ink
                    }
                    onClicked: sheet.getStarted()
                    PressableStyle { pressedScale: 0.96 }
                }
            }
        }
    }
}
