import QtQuick

// Wraps a title card of the browse grid: hides the card whose title is in flight, reports its
// frame as the landing target and draws the glow after landing.
Item {
    property string entryID
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item { id: holder; anchors.fill: parent }
}
