import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The television switches, read at launch, the crop every new playback starts with, and the
// relaunch while a switch differs from what this run started with.
Column {
    id: pane

    required property SettingsState settings

    spacing: 12
    topPadding: 10

    SettingsCaption {
        text: "For a computer connected to a CRT television or monitor. Each switch takes effect the next time Vantile opens."
    }

    Repeater {
        model: [
            { key: "crtLayout", property: "crtLayout", title: "4:3 layout with large, high-contrast type",
              note: "Bigger text, solid colours instead of blur, no card tilt, and a window that fits 640×480." },
            { key: "crtVideo", property: "crtVideo", title: "4:3 video by default",
              note: "The player opens in Zoom to 4:3, so widescreen fills the tube with no black bars. Change it per film from the player's crop menu." },
            { key: "crtSDVideo", property: "crtSD", title: "Standard-definition video colour (NTSC)",
              note: "The player outputs for a tube: SMPTE-C primaries, gamma 2.2 and broadcast 16–235 levels — what a composite or S-Video converter expects. Leave it off on a flat panel." },
            { key: "crtInterlaceSafe", property: "crtInterlace", title: "Interlace-safe",
              note: "No hairlines and no fast movement — the things that flicker on a 480i/576i signal." }
        ]
        CrtToggle {
            required property var modelData
            text: modelData.title
            key: modelData.key
            note: modelData.note
            checked: pane.settings[modelData.property]
            onToggled: on => pane.settings[modelData.property] = on
        }
    }

    SettingsSeparator {}

    Row {
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Default crop"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.ink
        }
        SettingsPicker {
            id: crop
            objectName: "defaultCropPicker"
            anchors.verticalCenter: parent.verticalCenter
            model: pane.settings.cropOptions
            textRole: "text"
            valueRole: "tag"
            currentIndex: pane.settings.cropIndex
            onActivated: index => {
                pane.settings.defaultCrop = model[index].tag;
                currentIndex = Qt.binding(() => pane.settings.cropIndex);
            }
        }
    }
    SettingsCaption {
        text: "How every new playback starts. Press C in the player to cycle, or pick from its crop menu."
    }

    Row {
        objectName: "relaunchRow"
        visible: pane.settings.showsRelaunch
        spacing: 10
        topPadding: 4
        SettingsButton {
            objectName: "relaunchButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Relaunch Vantile"
            onClicked: pane.settings.relaunch()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Changes apply after a relaunch."
            font: Theme.fontCaption
            color: Theme.warning
        }
    }
}
