import QtQuick
import QtQuick.Shapes

// The hover light's cone: a trapezoid narrow at the top, white fading downwards.
Shape {
    width: 87.4
    height: 44
    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0; x2: 0; y2: 44
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.3) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
        }
        startX: 0.05 * 87.4; startY: 44
        PathLine { x: 0.25 * 87.4; y: 0 }
        PathLine { x: 0.75 * 87.4; y: 0 }
        PathLine { x: 0.95 * 87.4; y: 44 }
        PathLine { x: 0.05 * 87.4; y: 44 }
    }
}
