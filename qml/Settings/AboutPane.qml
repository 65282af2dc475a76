import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The two feedback forms, the credits and two notices.
Column {
    id: pane

    required property SettingsState settings

    spacing: 8

    Row {
        spacing: 12
        SettingsButton {
            objectName: "reportBugButton"
            text: "Report a Bug…"
            onClicked: pane.settings.reportBug()
        }
        SettingsButton {
            objectName: "requestFeatureButton"
            text: "Request a Feature…"
            onClicked: pane.settings.requestFeature()
        }
        SettingsButton {
            objectName: "acknowledgementsButton"
            text: "Acknowledgements…"
            onClicked: pane.settings.showingAcknowledgements = true
        }
    }
    SettingsCaption {
        text: "Vantile is in beta. Reports open a short form on the website with your version and computer filled in. You can stay anonymous."
    }
    SettingsCaption {
        text: "Vantile is not affiliated with or endorsed by Plex, Inc."
    }
}
