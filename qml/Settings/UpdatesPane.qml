import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The running version, a manual check with its status, and the switch for checks at launch.
Column {
    id: pane

    required property SettingsState settings

    spacing: 10

    Row {
        width: parent.width
        spacing: 10
        Text {
            id: version
            objectName: "versionText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Version " + pane.settings.currentVersion
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.ink
        }
        SettingsButton {
            id: checkButton
            objectName: "checkNowButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Check Now"
            onClicked: pane.settings.checkNow()
        }
        Spinner {
            id: spinner
            objectName: "updateSpinner"
            anchors.verticalCenter: parent.verticalCenter
            visible: pane.settings.checking
            running: visible
            color: Theme.inkSecondary
        }
        Text {
            objectName: "updateStatus"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - version.width - checkButton.width
                            - (spinner.visible ? spinner.width + parent.spacing : 0) - 2 * parent.spacing)
            text: pane.settings.updateStatus
            textFormat: Text.PlainText
            font: Theme.fontCaption
            color: Theme.inkSecondary
            wrapMode: Text.WordWrap
        }
    }
    SettingsSwitch {
        objectName: "autoUpdateSwitch"
        text: "Check automatically on launch"
        checked: pane.settings.autoUpdate
        onToggled: pane.settings.autoUpdate = checked
    }
}
