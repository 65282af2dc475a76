import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// Where titles play, how title pages look and three playback habits; every control writes its
// setting at once.
Column {
    id: pane

    required property SettingsState settings

    spacing: 10

    Row {
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "External player"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.ink
        }
        ComboBox {
            id: picker
            objectName: "externalPlayerPicker"
            width: 220
            implicitHeight: 24
            model: pane.settings.externalChoices
            textRole: "label"
            valueRole: "raw"
            currentIndex: pane.settings.externalChoiceIndex
            font: Theme.fontBody
            // The choice goes to the state, which may put the picker back (a cancelled panel).
            onActivated: index => {
                pane.settings.externalChoice = model[index].raw;
                follow();
            }
            // A new list of choices (the custom one renamed) puts the picker on the state's choice.
            onModelChanged: Qt.callLater(follow)
            function follow() { currentIndex = Qt.binding(() => pane.settings.externalChoiceIndex); }
            contentItem: Text {
                leftPadding: 8
                rightPadding: picker.indicator.width + 6
                text: picker.displayText
                font: picker.font
                color: Theme.ink
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            indicator: Text {
                x: picker.width - width - 8
                y: (picker.height - height) / 2
                text: Icons.glyph("arrow.up.and.down")
                font.family: Icons.family
                font.pixelSize: 11
                color: Theme.inkSecondary
            }
            background: Rectangle {
                radius: 6
                color: Theme.card
                border.width: 1
                border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.16 : 0.14)
            }
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: picker.width
                height: 26
                highlighted: picker.highlightedIndex === index
                contentItem: Text {
                    text: modelData.label
                    font: picker.font
                    color: Theme.ink
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 4
                    color: parent.highlighted ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.1) : "transparent"
                }
            }
            popup.background: Rectangle {
                radius: 8
                color: Theme.surface
                border.width: 1
                border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.16)
            }
        }
    }
    SettingsCaption {
        text: "Where “Open in…” sends a title, and where everything goes when the switch below is on. Plex opens the title in the Plex app (or the web app if it isn't installed); IINA and VLC can take Plex streams directly."
    }
    SettingsSeparator {}

    SettingsSwitch {
        objectName: "alwaysExternalSwitch"
        text: pane.settings.alwaysPlayInLabel
        checked: pane.settings.external
        onToggled: pane.settings.external = checked
    }
    SettingsCaption {
        text: "Skips Vantile's player entirely and hands every file to your usual app. Your place is still tracked, but only at the episode level — external players don't report their position back."
    }
    SettingsSeparator {}

    SettingsSwitch {
        objectName: "inAppSwitch"
        text: "Play in this window"
        enabled: !pane.settings.external
        checked: pane.settings.inApp
        onToggled: pane.settings.inApp = checked
    }
    SettingsCaption {
        text: "Titles play in Vantile's own player, with your position remembered to the second."
    }
    SettingsSeparator {}

    Item {
        width: parent.width
        height: segments.height
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Title pages"
            font.pixelSize: 13
            color: Theme.ink
        }
        Rectangle {
            id: segments
            objectName: "titlePagesPicker"
            anchors.right: parent.right
            width: segmentRow.width + 4
            height: 24
            radius: 6
            color: Theme.card
            border.width: 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.16 : 0.14)
            Row {
                id: segmentRow
                x: 2
                y: 2
                Repeater {
                    model: [{ raw: "classic", label: "Classic UI" }, { raw: "modern", label: "Modern UI" }]
                    AbstractButton {
                        id: segment
                        required property var modelData
                        readonly property bool selected: pane.settings.uiStyle === modelData.raw
                        objectName: "uiStyle." + modelData.raw
                        width: Math.max(92, segmentLabel.implicitWidth + 24)
                        height: 20
                        contentItem: Item {}
                        background: Rectangle {
                            radius: 4
                            color: segment.selected ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, Theme.dark ? 0.22 : 0.12) : "transparent"
                            Behavior on color { ColorAnimation { duration: Motion.snappy.duration } }
                            Text {
                                id: segmentLabel
                                anchors.centerIn: parent
                                text: segment.modelData.label
                                font.pixelSize: 12
                                font.weight: segment.selected ? Font.Medium : Font.Normal
                                color: Theme.ink
                            }
                        }
                        onClicked: pane.settings.uiStyle = modelData.raw
                    }
                }
            }
        }
    }
    SettingsCaption {
        text: "Modern fills a movie or series page with its artwork — white-on-image text and pill controls, like a streaming front-end. Classic keeps the light layout."
    }
    SettingsSeparator {}

    SettingsSwitch {
        objectName: "backdropsSwitch"
        text: "Show backdrop art on title pages"
        checked: pane.settings.backdrops
        onToggled: pane.settings.backdrops = checked
    }
    SettingsCaption {
        text: "Off gives every title page a plain background — the poster and details stay."
    }
    SettingsSeparator {}

    SettingsSwitch {
        objectName: "titleLogosSwitch"
        text: "Show title logos instead of text"
        checked: pane.settings.titleLogos
        onToggled: pane.settings.titleLogos = checked
    }
    SettingsCaption {
        text: "Uses the show's own logo art on its page in place of the name set in type. Only Cinemeta supplies logos, so titles matched from TMDB, TVmaze or Plex keep their text heading."
    }
    SettingsSeparator {}

    SettingsSwitch {
        objectName: "autoplayNextSwitch"
        text: "Play the next episode automatically"
        checked: pane.settings.autoplayNext
        onToggled: pane.settings.autoplayNext = checked
    }
    SettingsSwitch {
        objectName: "rewindCaptionsSwitch"
        text: "Captions after a rewind"
        checked: pane.settings.rewindCaptions
        onToggled: pane.settings.rewindCaptions = checked
    }
    SettingsCaption {
        text: "Jump back 10 seconds to 2 minutes and captions come on until you're past where you were, then go off again. Captions you turned on yourself are left alone."
    }
    SettingsSeparator {}

    SettingsSwitch {
        objectName: "autoMarkSwitch"
        text: "Mark movies watched when handed to an external player"
        checked: pane.settings.autoMark
        onToggled: pane.settings.autoMark = checked
    }
    SettingsCaption {
        text: pane.settings.markedCaption
    }
}
