import QtQuick
import Vantile.Design

// A divider with 2 points of space above and below it.
Item {
    width: parent ? parent.width : 0
    height: 5

    Rectangle {
        y: 2
        width: parent.width
        height: 1
        color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
    }
}
