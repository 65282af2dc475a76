import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// A pop-up picker of the panes without a visible label; `model` is a list of objects whose
// `textRole` names the option's text.
ComboBox {
    id: picker

    width: 220
    implicitHeight: 24
    font: Theme.fontBody

    contentItem: Text {
        leftPadding: 8
        rightPadding: picker.indicator.width + 6
        text: picker.displayText
        font: picker.font
        color: Theme.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Text {
        x: picker.width - width - 8
        y: (picker.height - height) / 2
        text: Icons.glyph("arrow.up.and.down")
        font.family: Icons.family
        font.pixelSize: 11
        color: Theme.inkSecondary
    }
    background: Rectangle {
        radius: 6
        color: Theme.card
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.16 : 0.14)
    }
    delegate: ItemDelegate {
        required property var modelData
        required property int index
        width: picker.width
        height: 26
        highlighted: picker.highlightedIndex === index
        contentItem: Text {
            text: modelData[picker.textRole]
            font: picker.font
            color: Theme.ink
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 4
            color: parent.highlighted ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.1) : "transparent"
        }
    }
    popup.background: Rectangle {
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.16)
    }
}
