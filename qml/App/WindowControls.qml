import QtQuick
import Vantile.Design

// The window's own minimise, maximise and close buttons, drawn in the hidden title bar.
Row {
    id: controls

    property var window

    spacing: 6

    Repeater {
        model: [
            { name: "minimize", symbol: "window.minimize" },
            { name: "maximize", symbol: controls.window && controls.window.visibility === 4 /* Maximized */
                                         ? "window.restore" : "window.maximize" },
            { name: "close", symbol: "window.close" }
        ]
        delegate: Rectangle {
            required property var modelData
            objectName: "window." + modelData.name
            width: 22
            height: 22
            radius: 11
            color: hover.hovered ? (modelData.name === "close" ? "#E5484D" : Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.12))
                                 : "transparent"
            Text {
                anchors.centerIn: parent
                text: Icons.glyph(modelData.symbol)
                font.family: Icons.family
                font.pixelSize: 14
                color: hover.hovered && modelData.name === "close" ? "white" : Theme.inkSecondary
            }
            HoverHandler { id: hover }
            TapHandler {
                onTapped: {
                    if (!controls.window) return;
                    if (modelData.name === "minimize") controls.window.showMinimized();
                    else if (modelData.name === "maximize") {
                        if (controls.window.visibility === 4) controls.window.showNormal();
                        else controls.window.showMaximized();
                    } else controls.window.close();
                }
            }
        }
    }
}
