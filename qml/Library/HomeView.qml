import QtQuick
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The Home page: status banners, the resume hero, one rail of title cards per Home rail, the
// folders pinned to Home and the library footer, with a keyboard cursor over the rails' cards.
Item {
    id: page

    // The item the application puts first in the page's column (its update banner), padded by
    // the gutter; it takes its own height, 0 while it shows nothing.
    property Component topBanner: null

    // {rail, item} of the keyboard cursor, or null.
    property var cursor: null
    property bool showingHint: false
    readonly property alias flickable: scroller

    readonly property var phase: LibraryViews.store.phase
    readonly property bool plex: LibraryViews.store.librarySource === Library.Plex

    // A rail of cards 177 wide: the cards and the room the rail keeps above and below them.
    readonly property real railHeight: 177 * 1.5 + 16 + 30

    function cardID(rail, item) { return rail + "-" + item; }

    // Answers whether the key was used.
    function handleKey(key) {
        const lengths = LibraryViews.railLengths();
        if (lengths.length === 0) return false;
        if (key.isEscape && cursor !== null) {
            cursor = null;
            return true;
        }
        if (key.isReturn) {
            if (cursor === null || cursor.rail >= lengths.length || cursor.item >= lengths[cursor.rail]) return false;
            LibraryViews.store.selectedEntryID = LibraryViews.railEntryID(cursor.rail, cursor.item);
            return true;
        }
        if (!key.hasDirection) return false;
        if (cursor === null && LibraryViews.revealHintIfFirstTime()) {
            showingHint = true;
            hintTimer.restart();
        }
        cursor = LibraryViews.moveOnRails(cursor, key.direction);
        scrollToRail(cursor.rail);
        return true;
    }

    function scrollToRail(rail) {
        const block = rails.itemAt(rail);
        if (!block) return;
        const centre = sections.y + block.y + block.height / 2;
        const top = -scroller.topMargin;
        const bottom = Math.max(top, scroller.contentHeight + scroller.bottomMargin - scroller.height);
        scroll.stop();
        scroll.to = Math.max(top, Math.min(bottom, centre - scroller.height / 2));
        scroll.start();
    }

    FolderCardModel { id: folderModel }

    Flickable {
        id: scroller
        objectName: "homeScroller"
        anchors.fill: parent
        topMargin: 90
        contentY: -90
        contentWidth: width
        contentHeight: topSlot.height + sections.height + 44
        boundsBehavior: Flickable.StopAtBounds
        clip: false
        T.ScrollBar.vertical: PageScrollBar {}

        // A section is built when it comes within this distance of the visible part of the page,
        // and kept from then on.
        readonly property real buildAhead: height / 2

        Loader {
            id: topSlot
            objectName: "topBannerSlot"
            x: Theme.gutter
            y: 22
            width: scroller.width - 2 * Theme.gutter
            height: item ? item.implicitHeight : 0
            sourceComponent: page.topBanner
        }

        Column {
            id: sections
            y: 22 + topSlot.height
            width: scroller.width
            spacing: Theme.sectionGap

            // Holds a section's content of a known height, built once the section comes near
            // the visible part of the page. It sits in a block of the page's column; where the
            // two lie is known once their columns have placed them (a new item starts at the top).
            component LazySection: Item {
                id: lazy
                property Component builds
                property Item block: parent
                readonly property bool placed: Positioner.index >= 0 && block && block.Positioner.index >= 0
                readonly property real sectionTop: sections.y + y + (block ? block.y : 0)
                readonly property bool near: placed && sectionTop < scroller.contentY + scroller.height + scroller.buildAhead
                                             && sectionTop + height > scroller.contentY - scroller.buildAhead
                property bool reached: false
                onNearChanged: if (near) reached = true
                Loader {
                    objectName: "lazySection"
                    anchors.fill: parent
                    active: lazy.reached
                    sourceComponent: lazy.builds
                }
            }

            component Padded: Item {
                default property alias content: holder.data
                width: sections.width
                implicitHeight: holder.childrenRect.height
                Item { id: holder; x: Theme.gutter; width: parent.width - 2 * Theme.gutter; height: childrenRect.height }
            }

            Padded {
                visible: page.phase.kind === Library.Scanning || page.phase.kind === Library.Matching
                ScanBanner { objectName: "scanBanner"; width: parent.width }
            }
            Padded {
                visible: page.plex && page.phase.kind === Library.Failed
                LoadFailureBanner { objectName: "loadFailureBanner"; width: parent.width; message: page.phase.message || "" }
            }
            Padded {
                visible: LibraryViews.offline
                OfflineBanner { objectName: "offlineBanner"; width: parent.width }
            }
            Padded {
                visible: LibraryViews.pendingArrivalCount > 0
                ArrivalsBanner { objectName: "arrivalsBanner"; width: parent.width }
            }
            Padded {
                visible: heroes.count > 0
                Repeater {
                    id: heroes
                    model: LibraryViews.resumeHero
                    ResumeHero { objectName: "resumeHero"; width: parent.width; Entrance { index: 0 } }
                }
            }

            Repeater {
                id: rails
                model: LibraryViews.store.railsModel
                delegate: Column {
                    id: block
                    required property int index
                    required property string railID
                    required property var filter
                    required property int count
                    required property var entries
                    readonly property int railIndex: index
                    objectName: "rail-" + index
                    width: sections.width
                    spacing: 13

                    Item {
                        objectName: "railHeader"
                        x: Theme.gutter
                        width: parent.width - 2 * Theme.gutter
                        height: header.implicitHeight
                        Row {
                            id: header
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: block.railID
                                textFormat: Text.PlainText
                                font: Theme.fontSection
                                color: Theme.ink
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: countText.implicitWidth + 14
                                height: countText.implicitHeight + 4
                                radius: height / 2
                                color: Theme.surface
                                Text {
                                    id: countText
                                    objectName: "railCount"
                                    anchors.centerIn: parent
                                    text: qsTr("%1").arg(block.count)
                                    font: Theme.fontCaption
                                    color: Theme.inkSecondary
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Icons.glyph("chevron.right")
                                font.family: Icons.family
                                font.pixelSize: 13
                                font.bold: true
                                color: Theme.inkSecondary
                            }
                        }
                        MouseArea {
                            objectName: "railHeaderArea"
                            anchors.fill: parent
                            onClicked: LibraryViews.store.browseFilter = block.filter
                        }
                    }

                    LazySection {
                        width: parent.width
                        height: page.railHeight
                        builds: Rail {
                            width: parent.width
                            focusedID: page.cursor !== null && page.cursor.rail === block.railIndex
                                ? page.cardID(block.railIndex, page.cursor.item) : null
                            Repeater {
                                model: block.entries
                                delegate: EntryCard {
                                    id: slot
                                    required property int index
                                    readonly property string railID: page.cardID(block.railIndex, index)
                                    width: 177
                                    height: 177 * 1.5
                                    FocusRing {
                                        shown: page.cursor !== null && page.cursor.rail === block.railIndex
                                            && page.cursor.item === slot.index
                                    }
                                    Entrance { index: slot.index }
                                    Component.onCompleted: LibraryViews.prefetchRail(block.railIndex, index)
                                }
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "foldersBlock"
                visible: folderModel.count > 0
                width: sections.width
                spacing: 13
                Row {
                    x: Theme.gutter
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Folders")
                        font: Theme.fontSection
                        color: Theme.ink
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: folderCount.implicitWidth + 14
                        height: folderCount.implicitHeight + 4
                        radius: height / 2
                        color: Theme.surface
                        Text {
                            id: folderCount
                            anchors.centerIn: parent
                            text: qsTr("%1").arg(folderModel.count)
                            font: Theme.fontCaption
                            color: Theme.inkSecondary
                        }
                    }
                }
                LazySection {
                    width: parent.width
                    height: page.railHeight
                    builds: Rail {
                        width: parent.width
                        Repeater {
                            model: folderModel
                            delegate: FolderShelfCard {
                                id: folder
                                required property int index
                                width: 177
                                Entrance { index: folder.index }
                            }
                        }
                    }
                }
            }

            Padded {
                LibraryFooter { objectName: "libraryFooter"; y: 4; width: parent.width }
            }
        }
    }

    NumberAnimation {
        id: scroll
        target: scroller
        property: "contentY"
        duration: Motion.smooth.duration
        easing: Motion.smooth.easing
    }

    KeyMonitor {
        objectName: "homeKeys"
        handler: key => page.handleKey(key)
    }

    Timer {
        id: hintTimer
        interval: 5000
        onTriggered: page.showingHint = false
    }

    ArrowHint {
        objectName: "arrowHint"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        showing: page.showingHint
    }
}
