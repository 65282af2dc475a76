import QtQuick
import QtQuick.Window

// Resizing a window without the window manager's frame: strips along its edges and corners
// hand a press to the window manager's own resize. Off while maximised or in full screen.
Item {
    id: edges

    required property Window window

    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 6, w: 5, h: -12 },
            { edges: Qt.RightEdge, x: -5, y: 6, w: 5, h: -12 },
            { edges: Qt.BottomEdge, x: 6, y: -5, w: -12, h: 5 },
            { edges: Qt.TopEdge, x: 6, y: 0, w: -12, h: 3 },
            { edges: Qt.LeftEdge | Qt.BottomEdge, x: 0, y: -8, w: 8, h: 8 },
            { edges: Qt.RightEdge | Qt.BottomEdge, x: -8, y: -8, w: 8, h: 8 },
            { edges: Qt.LeftEdge | Qt.TopEdge, x: 0, y: 0, w: 6, h: 6 },
            { edges: Qt.RightEdge | Qt.TopEdge, x: -6, y: 0, w: 6, h: 6 }
        ]
        delegate: MouseArea {
            required property var modelData
            x: modelData.x < 0 ? edges.width + modelData.x : modelData.x
            y: modelData.y < 0 ? edges.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? edges.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? edges.height + modelData.h : modelData.h
            visible: edges.window.visibility !== Window.Maximized && edges.window.visibility !== Window.FullScreen
            cursorShape: {
                const e = modelData.edges;
                if (e === (Qt.LeftEdge | Qt.TopEdge) || e === (Qt.RightEdge | Qt.BottomEdge)) return Qt.SizeFDiagCursor;
                if (e === (Qt.RightEdge | Qt.TopEdge) || e === (Qt.LeftEdge | Qt.BottomEdge)) return Qt.SizeBDiagCursor;
                if (e === Qt.LeftEdge || e === Qt.RightEdge) return Qt.SizeHorCursor;
                return Qt.SizeVerCursor;
            }
            onPressed: edges.window.startSystemResize(modelData.edges)
        }
    }
}
