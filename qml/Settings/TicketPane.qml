import QtQuick

// The ticket section at the top of the settings window: the card beside the signing and invite
// rows, under its own heading.
Item {
    id: pane
    property var settings
    width: parent ? parent.width : 0
    implicitHeight: 0
}
