import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Settings

// The settings window as a sheet over the main window, 620 by 620: a new window each time it
// opens, gone when it closes.
Dialog {
    id: sheet

    // The application's updater, handed to the window.
    property var updater: null
    // The application's installer, for "Relaunch Vantile".
    property var installer: null

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 620
    height: 620
    padding: 0
    closePolicy: Popup.CloseOnEscape
    header: null
    footer: null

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

    contentItem: Loader {
        id: loader
        active: sheet.visible
        sourceComponent: SettingsView {
            color: "transparent"
            updater: sheet.updater
            installer: sheet.installer
        }
    }
}
