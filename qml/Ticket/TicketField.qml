import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design

// A text field of the ticket's rows: single line, no border, 12 points in from both sides, 34
// high on a surface-coloured rounded rectangle. `returnPressed` is the field's own Return,
// which the window's Done does not see; without a handler Return does nothing here.
Controls.TextField {
    id: field

    property bool monospaced: false
    signal returnPressed()

    implicitHeight: 34
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 13
    font.family: monospaced ? "monospace" : Qt.application.font.family
    color: Theme.ink
    placeholderTextColor: Theme.inkSecondary
    selectionColor: Theme.accent
    selectedTextColor: Theme.background
    selectByMouse: true

    background: Rectangle {
        radius: 10
        color: Theme.surface
        border.width: field.activeFocus ? 1 : 0
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.22)
    }

    // The field keeps Return from the window's shortcuts.
    Keys.onShortcutOverride: event => {
        event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
    }
    Keys.onReturnPressed: field.returnPressed()
    Keys.onEnterPressed: field.returnPressed()
}
