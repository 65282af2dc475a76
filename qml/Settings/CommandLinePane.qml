import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Vantile.Design
import Vantile.Settings

// The `vantile` command's link: the row by status (Install or Remove), the install's error, the
// description and, while no link of ours is there, the command that makes it by hand.
Column {
    id: pane

    required property SettingsState settings
    readonly property var row: settings.cliRow

    spacing: 10

    Row {
        id: statusRow
        width: parent.width
        spacing: 12

        Row {
            objectName: "cliInstalledLabel"
            visible: pane.row.checkmark
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph("checkmark.circle.fill")
                font.family: Icons.family
                font.pixelSize: 14
                color: Theme.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pane.row.text
                font.pixelSize: 13
                color: Theme.ink
            }
        }
        Text {
            objectName: "cliMissing"
            visible: pane.row.secondary
            anchors.verticalCenter: parent.verticalCenter
            text: pane.row.text
            font.pixelSize: 13
            color: Theme.inkSecondary
        }
        SettingsButton {
            id: installButton
            objectName: "installToolButton"
            visible: pane.row.installButton
            anchors.verticalCenter: parent.verticalCenter
            text: pane.row.installLabel
            enabled: !pane.settings.cliBusy && pane.settings.cliQuestion.length === 0
            onClicked: pane.settings.installTool()
        }
        SettingsButton {
            id: removeButton
            objectName: "removeToolButton"
            visible: pane.row.removeButton
            anchors.verticalCenter: parent.verticalCenter
            text: "Remove"
            enabled: !pane.settings.cliBusy
            onClicked: pane.settings.removeTool()
        }
        Spinner {
            objectName: "installSpinner"
            visible: pane.settings.cliBusy
            running: visible
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.inkSecondary
        }
        Text {
            objectName: "cliElsewhere"
            visible: pane.row.caption
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, statusRow.width - installButton.width - statusRow.spacing
                            - (pane.settings.cliBusy ? 16 + statusRow.spacing : 0))
            text: pane.row.text
            textFormat: Text.PlainText
            font: Theme.fontCaption
            color: Theme.inkSecondary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
    }

    // Something else is at the link's place: replaced only when the user says so.
    Row {
        objectName: "cliQuestionRow"
        visible: pane.settings.cliQuestion.length > 0
        width: parent.width
        spacing: 10
        Text {
            objectName: "cliQuestion"
            anchors.verticalCenter: parent.verticalCenter
            text: pane.settings.cliQuestion
            textFormat: Text.PlainText
            font: Theme.fontCaption
            color: Theme.ink
        }
        SettingsButton {
            objectName: "replaceToolButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Replace"
            enabled: !pane.settings.cliBusy
            onClicked: pane.settings.replaceTool()
        }
        SettingsButton {
            objectName: "keepToolButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Cancel"
            onClicked: pane.settings.keepTool()
        }
    }
    SettingsCaption {
        objectName: "cliError"
        visible: pane.settings.hasCliError
        text: pane.settings.cliError
        textFormat: Text.PlainText
        color: Theme.warning
    }
    SettingsCaption {
        objectName: "cliNote"
        visible: pane.settings.cliNote.length > 0 && !pane.settings.hasCliError
        text: pane.settings.cliNote
        textFormat: Text.PlainText
        color: Theme.warning
    }
    SettingsCaption {
        objectName: "cliDescription"
        text: pane.settings.cliDescription
        textFormat: Text.MarkdownText
    }
    // Elided in the middle to fit; focused (for selecting and copying) it holds the whole command.
    TextEdit {
        id: manual
        objectName: "manualCommand"
        readonly property string command: pane.settings.manualCommand
        readonly property string fitted: metrics.elidedText(command, Qt.ElideMiddle, parent.width)
        visible: pane.row.manualCommand
        width: parent.width
        height: visible ? implicitHeight : 0
        readOnly: true
        selectByMouse: true
        persistentSelection: false
        text: activeFocus ? command : fitted
        textFormat: TextEdit.PlainText
        font.family: "monospace"
        // 10.5 pixels: pixel sizes are whole, so as the point size that gives it on this screen.
        font.pointSize: 10.5 * 72 / (Screen.logicalPixelDensity * 25.4)
        color: Theme.inkSecondary
        selectionColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
        selectedTextColor: Theme.ink
        wrapMode: TextEdit.NoWrap
        clip: true
        FontMetrics { id: metrics; font: manual.font }
    }
}
