import QtQuick
import QtQuick.Controls
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The navigation panel over the window's leading edge: sections of rows that pick a filter (or
// the wishlist), each with its count, the current one drawn inverted.
Item {
    id: sidebar

    implicitWidth: 236
    width: 236

    // The panel's shadow and translucent fill.
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -18
        color: "transparent"
        CardShadow { anchors.fill: parent; radius: 0; tightRest: 0; softRest: 0.18; softBlurRest: 18; softYRest: 0 }
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.94)
    }
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.08)
    }

    Flickable {
        id: scroller
        objectName: "sidebarScroller"
        anchors.fill: parent
        contentHeight: column.height + 62 + 18
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: PageScrollBar {}

        Column {
            id: column
            x: 18
            y: 62
            width: sidebar.width - 36
            spacing: 22

            Repeater {
                model: LibraryViews.sidebarSections
                delegate: Column {
                    id: section
                    required property string title
                    required property var rows
                    objectName: "section-" + title
                    // The folders draw their own section here.
                    readonly property bool folders: title === "Folders"
                    width: column.width
                    spacing: 5
                    Loader {
                        active: section.folders
                        visible: active
                        width: section.width
                        sourceComponent: TagSidebarSection { width: section.width }
                    }
                    Text {
                        visible: !section.folders
                        leftPadding: 8
                        rightPadding: 8
                        bottomPadding: 3
                        text: section.title.toUpperCase()
                        font.pixelSize: 10
                        font.bold: true
                        font.letterSpacing: 0.8
                        color: Theme.inkSecondary
                    }
                    Repeater {
                        model: section.rows
                        delegate: Rectangle {
                            id: row
                            required property var modelData
                            objectName: "row-" + modelData.label
                            readonly property bool selected: modelData.selected === true
                            width: section.width
                            height: content.implicitHeight + 14
                            radius: 8
                            color: selected ? Theme.ink : "transparent"
                            Row {
                                id: content
                                x: 9
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 18
                                spacing: 9
                                Text {
                                    width: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    horizontalAlignment: Text.AlignHCenter
                                    text: Icons.glyph(row.modelData.symbol)
                                    font.family: Icons.family
                                    font.pixelSize: 14
                                    color: row.modelData.color !== undefined && !row.selected ? row.modelData.color
                                        : (row.selected ? Theme.background : Theme.ink)
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 16 - countText.implicitWidth - 2 * parent.spacing
                                    text: row.modelData.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                                    color: row.selected ? Theme.background : Theme.ink
                                }
                                Text {
                                    id: countText
                                    objectName: "rowCount"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("%1").arg(row.modelData.count)
                                    font.pixelSize: 10
                                    color: row.selected ? Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.7)
                                        : Theme.inkSecondary
                                }
                            }
                            MouseArea {
                                objectName: "rowArea"
                                anchors.fill: parent
                                onClicked: {
                                    if (row.modelData.kind === "wishlist") LibraryViews.chooseWishlist();
                                    else LibraryViews.chooseFilter(row.modelData.filter);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
