import QtQuick
import Vantile.Design

// A small capsule label ("no key", "required", "optional").
Rectangle {
    id: badge

    property alias text: label.text

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.surface

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 9
        font.weight: Font.DemiBold
        color: Theme.inkSecondary
    }
}
