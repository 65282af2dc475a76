import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The offline copies: the folders that hold copies of the server's files, how many files were
// found in them, and the switch that prefers them even while the server answers.
Column {
    id: pane

    required property SettingsState settings

    spacing: 10

    Repeater {
        model: pane.settings.offlineFolders
        delegate: FolderRow {
            required property string name
            required property string path
            folderName: name
            folderPath: path
            objectName: "offlineRow"
            width: pane.width
            symbol: "externaldrive.fill"
            onRemoveClicked: pane.settings.removeOfflineFolder(path)
        }
    }

    Row {
        spacing: 10
        SettingsButton {
            objectName: "addOfflineFolderButton"
            text: "Add Folder"
            symbol: "plus"
            onClicked: pane.settings.addOfflineFolder()
        }
        Text {
            objectName: "offlineCount"
            anchors.verticalCenter: parent.verticalCenter
            text: pane.settings.offlineCountText
            font: Theme.fontCaption
            color: Theme.inkSecondary
        }
    }

    SettingsCaption {
        text: "Folders on this computer or an external drive that hold copies of the server's files. A title plays from here when the server can't be reached — matched by the server's own path, or by filename and size. Your library, artwork and watch history are always kept on this computer, so browsing works offline either way."
    }

    SettingsSeparator {}

    SettingsSwitch {
        objectName: "preferLocalSwitch"
        text: "Prefer local copies even when the server is online"
        checked: pane.settings.preferLocal
        onToggled: pane.settings.preferLocal = checked
    }

    SettingsCaption {
        text: "Plays from the drive whenever a copy exists, and only streams what isn't here."
    }
}
