import QtQuick

// The header's update offer. It shows nothing until the updater can find releases.
Item {
    implicitWidth: 0
    implicitHeight: 0
    visible: false
}
