import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The card of one folder pinned to Home, as tall as a poster: how recently it gained a title and
// how many it holds, its name, its newest titles and a fan of their posters rising from the
// bottom edge. A click opens the folder's page; titles dropped on it are filed into it; its menu
// opens, edits, unpins or deletes it. Every length is a multiple of the card unit
// u = width × 14 / 160. Its facts are the folder card roles: as a delegate of a model of folders
// it takes them by itself.
Item {
    id: folderCard

    required property string folderName
    required property color folderColor
    required property int folderCount
    required property var folderPosters
    required property string folderTitles
    required property var folderNewest

    property bool hovering: false
    property bool dropTargeted: false
    // Tests and the gallery: the menu last opened, while it is open; the editor while it is open.
    property var openMenu: null
    property var editing: null

    readonly property real u: FolderShelf.unit(width)
    readonly property real cornerRadius: 1.3 * u
    readonly property int coverCount: Math.min((folderPosters || []).length, 3)
    readonly property var fan: FolderShelf.fan(width, coverCount, hovering)
    readonly property string freshness: {
        FolderShelf.today; // turns at midnight
        return FolderShelf.freshness(folderNewest);
    }
    readonly property bool lifted: hovering && !Motion.reduceMotion
    // 0 at rest, 1 hovered: the face's shadows follow it.
    property real lift: lifted ? 1 : 0
    Behavior on lift { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

    implicitWidth: 177
    implicitHeight: width * 1.5
    height: width * 1.5

    Accessible.role: Accessible.Button
    Accessible.name: folderName + " folder, " + folderCount + " titles"

    // The card the pointer tilts: the face with its shadows.
    Item {
        id: tilted
        objectName: "folderFace"
        anchors.fill: parent

        CardShadow {
            lift: folderCard.lift
            radius: Math.round(folderCard.cornerRadius)
            tightBlurRest: 2
            tightBlurLifted: 3
        }

        // The panel and the fan, flattened into one picture and cut to the rounded face; the
        // posters reach below the bottom edge.
        Item {
            id: face
            anchors.fill: parent
            layer.enabled: true
            layer.smooth: true
            // The tilted posters' edges, smoothed.
            layer.samples: 4
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: face.width
                    height: face.height
                    radius: folderCard.cornerRadius
                }
            }

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.dark ? Qt.rgba(0.17, 0.17, 0.17, 1) : Qt.rgba(0.975, 0.975, 0.975, 1) }
                    GradientStop { position: 1; color: Theme.dark ? Qt.rgba(0.145, 0.145, 0.145, 1) : Qt.rgba(0.945, 0.945, 0.945, 1) }
                }
            }
            Rectangle {
                objectName: "hairline"
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, Theme.dark ? 0.08 : 0.8)
            }

            // The fan area: as wide as the card, 9.6u high, at the bottom of the face.
            Item {
                id: fanArea
                objectName: "fanArea"
                width: parent.width
                height: 9.6 * folderCard.u
                anchors.bottom: parent.bottom

                Repeater {
                    model: folderCard.coverCount
                    Item {
                        id: cover
                        objectName: "cover"
                        required property int index
                        readonly property var place: folderCard.fan[index] || ({})
                        readonly property string url: folderCard.folderPosters[index] || ""
                        x: place.x || 0
                        y: place.y || 0
                        width: place.width || 0
                        height: place.height || 0
                        z: place.z || 0
                        rotation: place.rotation || 0
                        transformOrigin: Item.Bottom
                        Behavior on x { NumberAnimation { duration: FolderShelf.fanSpring.duration; easing: FolderShelf.fanSpring.easing } }
                        Behavior on y { NumberAnimation { duration: FolderShelf.fanSpring.duration; easing: FolderShelf.fanSpring.easing } }
                        Behavior on rotation { NumberAnimation { duration: FolderShelf.fanSpring.duration; easing: FolderShelf.fanSpring.easing } }

                        CardShadow {
                            radius: Math.round(0.35 * folderCard.u)
                            tightRest: 0.35
                            tightLifted: 0.35
                            tightBlurRest: Math.max(1, Math.round(0.15 * folderCard.u))
                            tightBlurLifted: tightBlurRest
                            tightY: 0.05 * folderCard.u
                            softRest: 0.25
                            softBlurRest: Math.round(0.5 * folderCard.u)
                            softYRest: 0.3 * folderCard.u
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 0.35 * folderCard.u
                            color: Theme.surface
                            visible: !picture.hasImage
                            Text {
                                objectName: "filmSymbol"
                                anchors.centerIn: parent
                                visible: picture.failed || cover.url.length === 0
                                text: Icons.glyph("film")
                                font.family: Icons.family
                                font.pixelSize: 22
                                font.weight: Font.Light
                                color: Theme.inkSecondary
                                opacity: 0.5
                            }
                        }
                        PosterImage {
                            id: picture
                            objectName: "coverPicture"
                            anchors.fill: parent
                            radius: 0.35 * folderCard.u
                            url: cover.url
                        }
                    }
                }
            }
        }

        // The text block, over the panel, at the top.
        Column {
            id: textBlock
            x: 1.1 * folderCard.u
            y: 1.05 * folderCard.u
            width: parent.width - 2.2 * folderCard.u
            spacing: 0

            Item {
                objectName: "metaRow"
                width: parent.width
                height: Math.max(freshnessItem.implicitHeight, countItem.implicitHeight)
                MetaItem {
                    id: freshnessItem
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "clock"
                    text: folderCard.freshness
                    textName: "freshness"
                }
                MetaItem {
                    id: countItem
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "rectangle.portrait"
                    text: String(folderCard.folderCount)
                    textName: "folderCount"
                }
            }
            Item { width: 1; height: 0.9 * folderCard.u }
            Text {
                objectName: "folderName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: folderCard.folderName
                textFormat: Text.PlainText
                font.family: Theme.fontBody.family
                font.pixelSize: 1.25 * folderCard.u
                font.weight: Font.Bold
                font.letterSpacing: -0.2
                color: Theme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: 1; height: 0.25 * folderCard.u }
            Text {
                objectName: "titleLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: folderCard.folderTitles.length > 0 ? folderCard.folderTitles : qsTr("Nothing here yet")
                textFormat: Text.PlainText
                font.family: Theme.fontBody.family
                font.pixelSize: 0.78 * folderCard.u
                font.weight: Font.Normal
                color: Theme.inkSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // The face's hairline border, drawn inside its edge.
        Rectangle {
            anchors.fill: parent
            radius: folderCard.cornerRadius
            color: "transparent"
            border.width: 0.8
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
        }

        MouseArea {
            objectName: "folderArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton) folderCard.popupMenu(mouse.x, mouse.y);
                else FolderShelf.open(folderCard.folderName);
            }
        }

        CardTilt {
            maxAngle: 7
            hoverScale: 1.04
            cornerRadius: folderCard.cornerRadius
            onHoverChange: hovering => folderCard.hovering = hovering
        }
    }

    // The drop ring: the folder's colour, 4 points outside the card on every side.
    Rectangle {
        objectName: "dropRing"
        anchors.fill: parent
        anchors.margins: -4
        radius: folderCard.cornerRadius
        color: "transparent"
        border.width: 3
        border.color: folderCard.folderColor
        opacity: folderCard.dropTargeted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        onEntered: drag => {
            const ours = drag.formats.indexOf(LibraryViews.entryMimeType) >= 0;
            drag.accepted = ours || drag.hasText;
            folderCard.dropTargeted = drag.accepted;
        }
        onExited: folderCard.dropTargeted = false
        onDropped: drop => {
            folderCard.dropTargeted = false;
            const ours = drop.formats.indexOf(LibraryViews.entryMimeType) >= 0
                ? String(drop.getDataAsString(LibraryViews.entryMimeType)) : "";
            const text = drop.hasText ? String(drop.text) : "";
            if (FolderShelf.drop(folderCard.folderName, ours, text)) drop.acceptProposedAction();
            else drop.accepted = false;
        }
    }

    component MetaItem: Row {
        property string symbol
        property string text
        property string textName
        spacing: 0.4 * folderCard.u
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph(parent.symbol)
            font.family: Icons.family
            font.pixelSize: 0.72 * folderCard.u
            color: Theme.inkSecondary
        }
        Text {
            objectName: parent.textName
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            textFormat: Text.PlainText
            font.family: Theme.fontBody.family
            font.pixelSize: 0.72 * folderCard.u
            font.weight: Font.Medium
            color: Theme.inkSecondary
            maximumLineCount: 1
        }
    }

    function popupMenu(x, y) {
        const menu = menuComponent.createObject(folderCard);
        openMenu = menu;
        menu.closed.connect(() => {
            if (folderCard && folderCard.openMenu === menu) folderCard.openMenu = null;
            if (menu && typeof menu.destroy === "function") menu.destroy();
        });
        menu.popup(folderCard, x, y);
        return menu;
    }

    // The folder editor of the folders' views ("Edit folder"), for this folder. It belongs to
    // the window, so that it stays open when the card goes (unpinned from the editor).
    function edit() {
        const component = Qt.createComponent(Qt.resolvedUrl("TagEditor.qml"));
        if (component.status !== Component.Ready) {
            console.warn("FolderShelfCard: no folder editor:", component.errorString());
            return null;
        }
        const owner = folderCard.Window.window ? folderCard.Window.window.contentItem : folderCard;
        const sheet = component.createObject(owner, { folderName: folderCard.folderName });
        if (!sheet) return null;
        editing = sheet;
        sheet.closed.connect(() => {
            if (folderCard && folderCard.editing === sheet) folderCard.editing = null;
            sheet.destroy();
        });
        sheet.open();
        return sheet;
    }

    Component {
        id: menuComponent
        ThemedMenu {
            ThemedMenuItem {
                objectName: "open"
                text: qsTr("Open")
                onTriggered: FolderShelf.open(folderCard.folderName)
            }
            ThemedMenuItem {
                objectName: "edit"
                text: qsTr("Rename or Recolour…")
                onTriggered: folderCard.edit()
            }
            ThemedMenuSeparator {}
            ThemedMenuItem {
                objectName: "removeFromHome"
                text: qsTr("Remove from Home")
                onTriggered: FolderShelf.removeFromHome(folderCard.folderName)
            }
            ThemedMenuItem {
                objectName: "deleteFolder"
                text: qsTr("Delete Folder")
                onTriggered: FolderShelf.deleteFolder(folderCard.folderName)
            }
        }
    }
}
