import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The artwork cache's size on disk, counting to each new figure, and the button that empties it.
Row {
    id: pane

    required property SettingsState settings
    // The figure shown, following the measured size.
    property real shownBytes: settings.cacheSize

    spacing: 12

    Behavior on shownBytes {
        enabled: !Motion.damped
        NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
    }

    Text {
        objectName: "cacheSize"
        anchors.verticalCenter: parent.verticalCenter
        text: Formats.byteCount(Math.round(pane.shownBytes))
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.ink
    }
    SettingsButton {
        objectName: "clearCacheButton"
        anchors.verticalCenter: parent.verticalCenter
        text: "Clear artwork cache"
        onClicked: pane.settings.clearCache()
    }
}
