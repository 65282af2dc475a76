import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.App

// The main window: a hidden title bar (the menu bar and the window's buttons sit in the
// header's top strip, which moves the window; the edges resize it) over the root view.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    title: "Vantile"
    // The application shows it once it is loaded.
    visible: false
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1280
    height: 800
    minimumWidth: root.implicitWidth
    minimumHeight: root.implicitHeight
    color: Theme.background

    RootView {
        id: root
        anchors.fill: parent
        onOpenTicketWindow: ticketWindow.present()
    }

    // The hidden title bar: drag to move, double-click to maximise.
    Item {
        id: titleStrip
        objectName: "titleStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 28
        DragHandler {
            target: null
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: if (active) window.startSystemMove()
        }
        TapHandler {
            onDoubleTapped: window.visibility === Window.Maximized ? window.showNormal() : window.showMaximized()
        }
    }

    AppMenuBar {
        id: menus
        objectName: "menuBar"
        x: Theme.gutter - 6
        y: 2
        height: 24
    }

    WindowControls {
        objectName: "windowControls"
        window: window
        anchors.right: parent.right
        anchors.rightMargin: Theme.gutter - 6
        y: 3
    }

    // Resizing from the edges and corners.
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
            x: modelData.x < 0 ? window.width + modelData.x : modelData.x
            y: modelData.y < 0 ? window.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? window.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? window.height + modelData.h : modelData.h
            visible: window.visibility !== Window.Maximized && window.visibility !== Window.FullScreen
            cursorShape: {
                const e = modelData.edges;
                if (e === (Qt.LeftEdge | Qt.TopEdge) || e === (Qt.RightEdge | Qt.BottomEdge)) return Qt.SizeFDiagCursor;
                if (e === (Qt.RightEdge | Qt.TopEdge) || e === (Qt.LeftEdge | Qt.BottomEdge)) return Qt.SizeBDiagCursor;
                if (e === Qt.LeftEdge || e === Qt.RightEdge) return Qt.SizeHorCursor;
                return Qt.SizeVerCursor;
            }
            onPressed: window.startSystemResize(modelData.edges)
        }
    }

    OpenPanels {
        objectName: "openPanels"
    }

    TicketWindow {
        id: ticketWindow
    }
}
