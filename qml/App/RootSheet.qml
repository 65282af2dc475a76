import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A sheet over the main window: modal, centred, closed by Escape. `content` is the view it
// shows (nothing while that view is not part of the program). `closed()` lets the owner reset
// the field that drives it.
Popup {
    id: sheet

    property Component content: null

    modal: true
    focus: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    closePolicy: Popup.CloseOnEscape
    padding: 0
    implicitWidth: loader.item ? loader.item.implicitWidth : 560
    implicitHeight: loader.item ? loader.item.implicitHeight : 360

    background: GlassPanel { cornerRadius: 18 }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.fade.duration } }

    Loader {
        id: loader
        anchors.fill: parent
        active: sheet.visible
        sourceComponent: sheet.content
    }
}
