import QtQuick
import QtQuick.Templates as T
import Vantile.Design

// The divider between groups of a ThemedMenu: a hairline of the appearance's stroke colour. A
// hidden divider takes no room.
T.MenuSeparator {
    id: separator

    implicitWidth: 160
    implicitHeight: visible ? 11 : 0
    height: visible ? implicitHeight : 0
    topPadding: 5
    bottomPadding: 5
    leftPadding: 10
    rightPadding: 10

    contentItem: Rectangle {
        implicitHeight: 1
        color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
    }
}
