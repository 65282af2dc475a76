import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The library folders: one row each (coming and going from the leading edge), "Add Folder",
// and "Rescan Now" with a spinner beside it while a scan runs.
Column {
    id: pane

    required property SettingsState settings

    spacing: 10

    ListView {
        id: list
        objectName: "folderList"
        width: parent.width
        height: contentHeight
        visible: count > 0
        interactive: false
        spacing: 10
        model: pane.settings.folders

        delegate: FolderRow {
            required property string name
            required property string path
            folderName: name
            folderPath: path
            objectName: "folderRow"
            width: ListView.view.width
            symbol: "folder.fill"
            onRemoveClicked: pane.settings.removeFolder(path)
        }
        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
            NumberAnimation { property: "x"; from: -24; to: 0; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
            NumberAnimation { property: "x"; to: -24; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: Motion.smooth.duration; easing: Motion.smooth.easing }
        }
    }

    Row {
        spacing: 10
        SettingsButton {
            objectName: "addFolderButton"
            text: "Add Folder"
            symbol: "plus"
            onClicked: pane.settings.addFolder()
        }
        SettingsButton {
            objectName: "rescanButton"
            text: "Rescan Now"
            symbol: "arrow.clockwise"
            enabled: pane.settings.rescanEnabled
            onClicked: pane.settings.rescan()
        }
        Spinner {
            objectName: "rescanSpinner"
            anchors.verticalCenter: parent.verticalCenter
            visible: pane.settings.scanning
            running: visible
            color: Theme.inkSecondary
        }
    }
}
