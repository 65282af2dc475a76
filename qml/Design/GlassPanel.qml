import QtQuick
import Vantile.Design

// A panel of frosted glass behind content, filling its parent (or given as a control's
// background): a translucent fill of the surface colour with a white hairline inside its edge.
Rectangle {
    property real cornerRadius: 18

    radius: cornerRadius
    color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.72)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.18)
}
