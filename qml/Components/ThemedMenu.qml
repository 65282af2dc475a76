import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Vantile.Design

// A menu drawn in the colours of the current appearance: a card-coloured panel with a hairline
// and a soft shadow, as wide as its widest item. Its items, actions and submenus are drawn by
// ThemedMenuItem; put ThemedMenuItem and ThemedMenuSeparator in it, and ThemedMenu for a
// submenu.
//
//     ThemedMenu { ThemedMenuItem { text: "Open"; onTriggered: ... } ThemedMenuSeparator {} }
T.Menu {
    id: menu

    // The widest item decides the width: items report their natural width.
    readonly property real widestItem: {
        let widest = 0;
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i);
            if (item && item.visible) widest = Math.max(widest, item.implicitWidth);
        }
        return widest;
    }

    implicitWidth: Math.max(160, widestItem + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding

    padding: 5
    margins: 6
    overlap: 5

    delegate: ThemedMenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        boundsBehavior: Flickable.StopAtBounds
    }

    background: Item {
        implicitWidth: 160
        RectangularGlow {
            anchors.fill: panel
            anchors.topMargin: 4
            glowRadius: 10
            spread: 0
            cornerRadius: panel.radius + glowRadius
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.18)
        }
        Rectangle {
            id: panel
            objectName: "menuPanel"
            anchors.fill: parent
            radius: 8
            color: Theme.card
            border.width: 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 }
    }
}
