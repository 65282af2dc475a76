import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Detail

// The sheet that chooses a title's backdrop, its framing and its poster. Every choice goes to the
// store at once and stays; "Done" (Return) only closes the sheet. Shown while the page's
// showingArtwork is true; closing it clears that flag.
Dialog {
    id: sheet
    objectName: "artworkSheet"

    required property Item page

    parent: T.Overlay.overlay
    modal: true
    // Keys go to the sheet, not to a field of the window behind it.
    focus: true
    visible: page.showingArtwork
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 600
    height: 700
    padding: 0
    title: qsTr("Artwork")
    // No cancel button: Return is the one key, bound to "Done".
    closePolicy: Popup.NoAutoClose

    readonly property ArtworkSheetFacts facts: rules

    ArtworkSheetFacts {
        id: rules
        entryID: sheet.page.entryID
    }

    // The framing the preview and the sliders show: the sheet's values, eased back by Reset
    // (until a slider moves again).
    property real shownFocal: rules.focal
    property real shownZoom: rules.zoom
    property bool easingFraming: false
    Behavior on shownFocal {
        enabled: sheet.easingFraming
        NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
    }
    Behavior on shownZoom {
        enabled: sheet.easingFraming
        NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
    }
    function resetFraming() {
        easingFraming = true;
        rules.resetFraming();
    }

    function done() { close(); }

    onAboutToShow: {
        easingFraming = false;
        rules.open();
        scroll.contentY = 0;
    }
    onClosed: {
        rules.close();
        page.showingArtwork = false;
    }

    // Return wherever the keyboard focus is while the sheet shows.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened
        onActivated: sheet.done()
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration; easing: Motion.fade.easing }
        NumberAnimation {
            property: "scale"; from: Motion.reduceMotion ? 1 : 0.96; to: 1
            duration: Motion.smooth.duration; easing: Motion.smooth.easing
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.fade.duration; easing: Motion.fade.easing }
    }

    background: Rectangle {
        radius: 12
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    }

    // A text button without a frame, in the caption font.
    component PlainButton: AbstractButton {
        id: plain
        property color tint: Theme.inkSecondary
        implicitWidth: plainLabel.implicitWidth
        implicitHeight: plainLabel.implicitHeight
        contentItem: Text {
            id: plainLabel
            text: plain.text
            font: Theme.fontCaption
            color: plain.tint
        }
        PressableStyle { pressedScale: 1 }
    }

    component SectionTitle: Text {
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.8
        color: Theme.inkSecondary
    }

    component FramingSlider: Slider {
        id: slider
        live: true
        stepSize: 0
        implicitHeight: 22
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + (slider.availableHeight - height) / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.16)
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.ink
                opacity: 0.8
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + (slider.availableHeight - height) / 2
            width: 16
            height: 16
            radius: 8
            color: slider.pressed ? Theme.surface : Theme.card
            border.width: 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.3)
        }
    }

    // A picture in a rounded frame, ringed while it is the one the title shows.
    component Choice: AbstractButton {
        id: choice
        required property url image
        required property bool chosen
        property real radius: 8
        PressableStyle { pressedScale: 0.96 }
        contentItem: Item {}
        background: Item {
            Item {
                id: framed
                anchors.fill: parent
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle { width: framed.width; height: framed.height; radius: choice.radius }
                }
                RemoteImage {
                    anchors.fill: parent
                    url: choice.image
                    contentMode: RemoteImageItem.Fill
                }
            }
            Rectangle {
                objectName: "ring"
                anchors.fill: parent
                radius: choice.radius
                color: "transparent"
                border.width: 3
                border.color: Theme.ink
                opacity: choice.chosen ? 1 : 0
                Behavior on opacity {
                    NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
                }
            }
        }
    }

    header: Item {
        implicitHeight: headerRow.implicitHeight + 40
        Item {
            id: headerRow
            anchors.fill: parent
            anchors.margins: 20
            implicitHeight: doneButton.implicitHeight
            Text {
                objectName: "sheetTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            AbstractButton {
                id: doneButton
                objectName: "doneButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Done")
                implicitWidth: doneLabel.implicitWidth + 28
                implicitHeight: doneLabel.implicitHeight + 12
                contentItem: Item {}
                background: Rectangle {
                    radius: 6
                    color: Theme.ink
                    Text {
                        id: doneLabel
                        anchors.centerIn: parent
                        text: doneButton.text
                        font: Theme.fontBody
                        color: Theme.background
                    }
                }
                PressableStyle { pressedScale: 0.96 }
                onClicked: sheet.done()
            }
        }
        Rectangle {
            objectName: "divider"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
        }
    }

    contentItem: Flickable {
        id: scroll
        objectName: "artworkScroll"
        // The sheet's focus, so Return reaches it from any of its controls.
        focus: true
        Keys.onReturnPressed: sheet.done()
        Keys.onEnterPressed: sheet.done()
        clip: true
        contentWidth: width
        contentHeight: sections.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: PageScrollBar {}

        Column {
            id: sections
            x: 20
            width: scroll.width - 40
            topPadding: 20
            bottomPadding: 20
            spacing: 22

            // ---- backdrop
            Column {
                objectName: "backdropSection"
                width: parent.width
                spacing: 10
                visible: rules.hasBackdrop

                SectionTitle { text: qsTr("BACKDROP") }

                Item {
                    id: preview
                    objectName: "backdropPreview"
                    width: parent.width
                    height: 150
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: preview.width; height: preview.height; radius: 12 }
                    }
                    RemoteImage {
                        anchors.fill: parent
                        url: rules.backdropURL
                        contentMode: RemoteImageItem.Fill
                        focal: sheet.shownFocal
                        zoom: sheet.shownZoom
                    }
                }

                Row {
                    width: parent.width
                    spacing: 12
                    Text {
                        id: focalSymbol
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph("arrow.up.and.down")
                        font.family: Icons.family
                        font.pixelSize: 10
                        color: Theme.inkSecondary
                    }
                    FramingSlider {
                        objectName: "focalSlider"
                        width: parent.width - focalSymbol.width - parent.spacing
                        from: 0
                        to: 1
                        value: sheet.shownFocal
                        onPressedChanged: if (pressed) sheet.easingFraming = false
                        onMoved: {
                            sheet.easingFraming = false;
                            rules.moveFocal(value);
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 12
                    Text {
                        id: zoomSymbol
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph("arrow.up.left.and.arrow.down.right")
                        font.family: Icons.family
                        font.pixelSize: 10
                        color: Theme.inkSecondary
                    }
                    FramingSlider {
                        objectName: "zoomSlider"
                        width: parent.width - zoomSymbol.width - framingReset.width - 2 * parent.spacing
                        from: 1
                        to: 2.5
                        value: sheet.shownZoom
                        onPressedChanged: if (pressed) sheet.easingFraming = false
                        onMoved: {
                            sheet.easingFraming = false;
                            rules.moveZoom(value);
                        }
                    }
                    PlainButton {
                        id: framingReset
                        objectName: "framingReset"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Reset")
                        onClicked: sheet.resetFraming()
                    }
                }

                Item {
                    width: parent.width
                    height: 4 + chooseBackdropRow.height
                    Row {
                        id: chooseBackdropRow
                        y: 4
                        width: parent.width
                        spacing: 8
                        Text {
                            id: differentOne
                            text: qsTr("Choose a different one")
                            font: Theme.fontCaption
                            color: Theme.inkSecondary
                        }
                        Item {
                            width: parent.width - differentOne.width - backdropFile.width
                                   - (backdropReset.visible ? backdropReset.width + parent.spacing : 0) - 2 * parent.spacing
                            height: 1
                        }
                        PlainButton {
                            id: backdropFile
                            objectName: "backdropChooseFile"
                            text: qsTr("Choose File…")
                            onClicked: rules.chooseBackdropFile()
                        }
                        PlainButton {
                            id: backdropReset
                            objectName: "backdropReset"
                            visible: rules.hasCustomBackdrop
                            text: qsTr("Reset")
                            tint: Theme.warning
                            onClicked: rules.resetBackdrop()
                        }
                    }
                }

                Grid {
                    id: backdropGrid
                    objectName: "backdropGrid"
                    visible: rules.backdrops.count > 0
                    readonly property int cellsAcross: Math.max(1, Math.floor((width + columnSpacing) / (150 + columnSpacing)))
                    readonly property real cellWidth: (width - (cellsAcross - 1) * columnSpacing) / cellsAcross
                    width: parent.width
                    columns: cellsAcross
                    columnSpacing: 10
                    rowSpacing: 10
                    Repeater {
                        model: rules.backdrops
                        delegate: Item {
                            id: backdropCell
                            required property string url
                            required property url image
                            required property bool chosen
                            width: backdropGrid.cellWidth
                            height: 84
                            Choice {
                                objectName: "backdropChoice"
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 150
                                height: 84
                                radius: 7
                                image: backdropCell.image
                                chosen: backdropCell.chosen
                                onClicked: rules.chooseBackdrop(backdropCell.url)
                            }
                        }
                    }
                }

                Text {
                    objectName: "noBackdropOptions"
                    visible: rules.backdrops.count === 0
                    text: qsTr("Nothing else to choose from — pick a file instead.")
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
            }

            // ---- poster
            Column {
                objectName: "posterSection"
                width: parent.width
                spacing: 10

                Row {
                    width: parent.width
                    spacing: 8
                    SectionTitle {
                        id: posterTitle
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("POSTER")
                    }
                    Item {
                        width: parent.width - posterTitle.width - posterFile.width
                               - (posterReset.visible ? posterReset.width + parent.spacing : 0) - 2 * parent.spacing
                        height: 1
                    }
                    PlainButton {
                        id: posterFile
                        objectName: "posterChooseFile"
                        text: qsTr("Choose File…")
                        onClicked: rules.choosePosterFile()
                    }
                    PlainButton {
                        id: posterReset
                        objectName: "posterReset"
                        visible: rules.hasCustomPoster
                        text: qsTr("Reset")
                        tint: Theme.warning
                        onClicked: rules.resetPoster()
                    }
                }

                Row {
                    objectName: "posterLoading"
                    visible: rules.loading
                    width: parent.width
                    topPadding: 30
                    bottomPadding: 30
                    spacing: 10
                    Spinner {
                        anchors.verticalCenter: parent.verticalCenter
                        running: rules.loading
                        color: Theme.inkSecondary
                        width: 14
                        height: 14
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Looking for other artwork…")
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }

                Text {
                    objectName: "noPosterOptions"
                    visible: !rules.loading && rules.posters.count === 0
                    topPadding: 24
                    bottomPadding: 24
                    text: qsTr("No other artwork found for this title. Choose a file instead.")
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }

                Grid {
                    id: posterGrid
                    objectName: "posterGrid"
                    visible: !rules.loading && rules.posters.count > 0
                    readonly property int cellsAcross: Math.max(1, Math.floor((width + columnSpacing) / (118 + columnSpacing)))
                    readonly property real cellWidth: (width - (cellsAcross - 1) * columnSpacing) / cellsAcross
                    width: parent.width
                    columns: cellsAcross
                    columnSpacing: 14
                    rowSpacing: 14
                    Repeater {
                        model: rules.posters
                        delegate: Item {
                            id: posterCell
                            required property string url
                            required property url image
                            required property string source
                            required property bool chosen
                            width: posterGrid.cellWidth
                            height: posterColumn.height
                            Column {
                                id: posterColumn
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 6
                                Choice {
                                    objectName: "posterChoice"
                                    width: 118
                                    height: 177
                                    radius: 8
                                    image: posterCell.image
                                    chosen: posterCell.chosen
                                    onClicked: rules.choosePoster(posterCell.url)
                                }
                                Text {
                                    objectName: "posterCaption"
                                    width: 118
                                    horizontalAlignment: Text.AlignHCenter
                                    text: posterCell.source
                                    font.pixelSize: 10
                                    color: Theme.inkSecondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
