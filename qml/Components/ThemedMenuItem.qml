import QtQuick
import QtQuick.Templates as T
import Vantile.Design

// One row of a ThemedMenu: a leading column for a symbol (`symbol`, a system symbol name) or the
// check mark of a checked item, the label, the shortcut of the item's action on the right, and
// a chevron for a submenu. The highlighted row is drawn inverted; a disabled one in the
// secondary ink. A hidden item takes no room.
T.MenuItem {
    id: item

    // A system symbol before the label, instead of the check column's mark.
    property string symbol
    // The shortcut shown on the right: the action's, unless given.
    property string shortcutText: action && typeof action.shortcut === "string" ? action.shortcut : ""

    readonly property color textColor: !enabled ? Theme.inkSecondary : highlighted ? Theme.background : Theme.ink
    readonly property string leadingGlyph: symbol.length > 0 ? Icons.glyph(symbol)
        : checkable && checked ? Icons.glyph("checkmark") : ""
    readonly property int glyphSize: Theme.crtLayout ? 17 : 14

    implicitWidth: visible ? leftPadding + 20 + label.implicitWidth
                   + (shortcutText.length > 0 ? 28 + shortcut.implicitWidth : 0)
                   + (subMenu ? 22 : 0) + rightPadding : 0
    implicitHeight: visible ? Math.max(label.implicitHeight + 8, Theme.crtLayout ? 28 : 24) : 0
    height: visible ? implicitHeight : 0

    leftPadding: 10
    rightPadding: 12
    font: Theme.fontBody

    contentItem: Item {
        Text {
            objectName: "menuItemSymbol"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            text: item.leadingGlyph
            visible: text.length > 0
            font.family: Icons.family
            font.pixelSize: item.glyphSize
            color: item.textColor
        }
        Text {
            id: label
            objectName: "menuItemLabel"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - x - (shortcut.visible ? 28 + shortcut.implicitWidth : 0)
                            - (item.subMenu ? 22 : 0))
            text: item.text.replace(/&(?!&)/g, "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: item.font
            color: item.textColor
        }
        Text {
            id: shortcut
            objectName: "menuItemShortcut"
            anchors.right: parent.right
            anchors.rightMargin: item.subMenu ? 22 : 0
            anchors.verticalCenter: parent.verticalCenter
            visible: item.shortcutText.length > 0
            text: item.shortcutText
            textFormat: Text.PlainText
            font: item.font
            color: item.highlighted && item.enabled ? Theme.background : Theme.inkSecondary
        }
        Text {
            objectName: "menuItemArrow"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: item.subMenu !== null
            text: Icons.glyph("chevron.right")
            font.family: Icons.family
            font.pixelSize: item.glyphSize
            color: item.textColor
        }
    }

    indicator: null
    arrow: null

    background: Rectangle {
        x: 0
        width: item.width
        height: item.height
        radius: 5
        color: Theme.accent
        visible: item.highlighted && item.enabled
    }
}
