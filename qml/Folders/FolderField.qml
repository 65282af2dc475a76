import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// The rounded-border single-line field of the folder views.
TextField {
    id: field

    color: Theme.ink
    placeholderTextColor: Theme.inkSecondary
    selectionColor: Theme.accent
    selectedTextColor: Theme.background
    font.pixelSize: 13
    selectByMouse: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: Theme.card
        border.width: 1
        border.color: field.activeFocus ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.55)
                                        : Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.2)
    }
}
