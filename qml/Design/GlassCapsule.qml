import QtQuick
import Vantile.Design

// A capsule of glass behind content, filling its parent: the surface colour with a faint
// hairline of the stroke colour inside its edge.
Rectangle {
    radius: height / 2
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.08)
}
