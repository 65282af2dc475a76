import QtQuick
import Vantile.Design

// A pane's explanation under a control: caption type, secondary ink, as many lines as it needs.
Text {
    width: parent ? parent.width : implicitWidth
    font: Theme.fontCaption
    color: Theme.inkSecondary
    wrapMode: Text.WordWrap
}
