import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Detail

// The "Fix match" sheet of one title: searches the chosen catalogue with an editable term and a
// Movie / TV Show switch, lists the hits and applies the one tapped, then closes. The owner
// binds `visible` and resets its own flag in onClosed. Escape is Cancel; Return in the search
// field searches.
Dialog {
    id: sheet
    objectName: "matchPickerSheet"

    property string entryID
    // The sheet's state and rules.
    readonly property MatchPicker picker: rules

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 560
    padding: 0
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Fix match")

    MatchPicker {
        id: rules
        entryID: sheet.entryID
        onApplied: sheet.close()
        onTermChanged: if (field.text !== term) field.text = term
    }

    onAboutToShow: {
        rules.entryID = sheet.entryID;
        rules.open();
        field.text = rules.term;
        field.focusField();
    }
    onClosed: rules.close()

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.fade.duration } }

    background: Rectangle {
        radius: 14
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    }

    header: null
    footer: null

    component SheetButton: AbstractButton {
        id: button
        implicitWidth: label.implicitWidth + 28
        implicitHeight: label.implicitHeight + 12
        contentItem: Item {}
        background: Rectangle {
            radius: 6
            color: Theme.surface
            Text {
                id: label
                anchors.centerIn: parent
                text: button.text
                font: Theme.fontBody
                color: Theme.ink
            }
        }
        PressableStyle { pressedScale: 0.96 }
    }

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.1)
    }

    // One segment of the type switch.
    component Segment: AbstractButton {
        id: segment
        checkable: true
        implicitHeight: 26
        contentItem: Text {
            text: segment.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: Theme.fontBody
            color: segment.checked ? Theme.ink : Theme.inkSecondary
        }
        background: null
    }

    contentItem: Column {
        id: stack
        width: sheet.width
        spacing: 0

        // 1. Header.
        Column {
            width: parent.width
            padding: 20
            spacing: 6
            Text {
                objectName: "sheetTitle"
                text: sheet.title
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.ink
            }
            Text {
                objectName: "intro"
                width: parent.width - 40
                text: rules.intro
                wrapMode: Text.WordWrap
                font: Theme.fontBody
                color: Theme.inkSecondary
            }
        }

        // 2. The type switch.
        Item {
            width: parent.width
            height: typeSwitch.height + 10
            Rectangle {
                id: typeSwitch
                objectName: "typeSwitch"
                x: 20
                width: parent.width - 40
                height: 28
                radius: 7
                color: Theme.surface

                ButtonGroup { id: kinds; objectName: "kindGroup"; exclusive: true }

                Rectangle {
                    objectName: "segmentThumb"
                    readonly property Item chosen: rules.kind === MatchPicker.Show ? showSegment : movieSegment
                    x: chosen.x
                    y: 2
                    width: chosen.width
                    height: parent.height - 4
                    radius: 6
                    color: Theme.card
                    border.width: 1
                    border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.08)
                    Behavior on x { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
                }
                Row {
                    x: 2
                    anchors.verticalCenter: parent.verticalCenter
                    Segment {
                        id: movieSegment
                        objectName: "kind.movie"
                        checked: rules.kind === MatchPicker.Movie
                        onClicked: rules.kind = MatchPicker.Movie
                        text: qsTr("Movie")
                        width: (typeSwitch.width - 4) / 2
                        ButtonGroup.group: kinds
                    }
                    Segment {
                        id: showSegment
                        objectName: "kind.show"
                        checked: rules.kind === MatchPicker.Show
                        onClicked: rules.kind = MatchPicker.Show
                        text: qsTr("TV Show")
                        width: (typeSwitch.width - 4) / 2
                        ButtonGroup.group: kinds
                    }
                }
            }
        }

        // 3. The search row.
        Item {
            width: parent.width
            height: field.height + 14
            Row {
                x: 20
                width: parent.width - 40
                spacing: 10
                SearchField {
                    id: field
                    objectName: "searchField"
                    width: parent.width - searchButton.width - parent.spacing
                    placeholder: rules.placeholder
                    // Ctrl+F stays the header's.
                    findShortcut: false
                    onTextChanged: rules.term = text
                    onSubmitted: rules.search()
                }
                SheetButton {
                    id: searchButton
                    objectName: "searchButton"
                    anchors.verticalCenter: field.verticalCenter
                    text: qsTr("Search")
                    onClicked: rules.search()
                }
            }
        }

        Divider {}

        // 5. The result list.
        Item {
            id: results
            objectName: "results"
            width: parent.width
            height: 340
            clip: true
            readonly property int shows: rules.shows

            // The states other than the rows, at the top of the list, centred.
            Spinner {
                objectName: "searchSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 16 + 30
                width: 20
                height: 20
                color: Theme.inkSecondary
                visible: opacity > 0
                opacity: results.shows === MatchPicker.Spinner ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
            }
            Text {
                objectName: "message"
                x: 16 + 24
                y: 16 + 24
                width: parent.width - 2 * x
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: rules.error
                font: Theme.fontBody
                color: Theme.warning
                visible: opacity > 0
                opacity: results.shows === MatchPicker.Message ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
            }
            Text {
                objectName: "noResults"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 16 + 30
                text: qsTr("No results.")
                font: Theme.fontBody
                color: Theme.inkSecondary
                visible: opacity > 0
                opacity: results.shows === MatchPicker.Empty ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
            }

            ListView {
                id: list
                objectName: "candidateList"
                anchors.fill: parent
                visible: results.shows === MatchPicker.Rows
                model: rules.candidates
                spacing: 8
                topMargin: 16
                bottomMargin: 16
                leftMargin: 16
                rightMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: PageScrollBar {}

                delegate: Item {
                    id: rowItem
                    required property int index
                    required property string candidateID
                    required property string title
                    required property string year
                    required property string overview
                    required property url poster
                    required property string sourceLabel
                    readonly property bool isApplied: rules.applying === candidateID

                    width: list.width - list.leftMargin - list.rightMargin
                    height: button.height

                    Entrance { index: rowItem.index }

                    AbstractButton {
                        id: button
                        objectName: "candidateRow"
                        property alias candidateID: rowItem.candidateID
                        width: parent.width
                        implicitHeight: content.implicitHeight + 20
                        // Only one hit is applied at a time: the others wait, dimmed.
                        enabled: !rules.isApplying
                        onClicked: rules.choose(rowItem.index)

                        PressableStyle { pressedScale: 0.99 }

                        background: Rectangle {
                            radius: 10
                            color: Theme.card
                            opacity: content.opacity
                        }
                        contentItem: Item {}

                        Row {
                            id: content
                            objectName: "rowContent"
                            x: 10
                            y: 10
                            width: parent.width - 20
                            spacing: 12
                            opacity: rules.isApplying && !rowItem.isApplied ? 0.45 : 1
                            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }

                            Item {
                                width: 46
                                height: 69
                                anchors.verticalCenter: parent.verticalCenter
                                layer.enabled: true
                                layer.effect: OpacityMask { maskSource: Rectangle { width: 46; height: 69; radius: 6 } }
                                RemoteImage {
                                    objectName: "candidatePoster"
                                    anchors.fill: parent
                                    url: rowItem.poster
                                    contentMode: RemoteImageItem.Fill
                                    focal: 0.5
                                    zoom: 1
                                    hiddenTop: 0
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: content.width - 46 - content.spacing * 2 - spinnerSlot.width
                                spacing: 3
                                Row {
                                    spacing: 7
                                    width: parent.width
                                    Text {
                                        objectName: "candidateTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 7 : 0))
                                        elide: Text.ElideRight
                                        text: rowItem.title
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        color: Theme.ink
                                    }
                                    Rectangle {
                                        id: badge
                                        objectName: "sourceBadge"
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: rowItem.sourceLabel.length > 0
                                        width: badgeText.implicitWidth + 12
                                        height: badgeText.implicitHeight + 4
                                        radius: height / 2
                                        color: Theme.surface
                                        Text {
                                            id: badgeText
                                            anchors.centerIn: parent
                                            text: rowItem.sourceLabel
                                            font.pixelSize: 9
                                            font.weight: Font.DemiBold
                                            color: Theme.inkSecondary
                                        }
                                    }
                                }
                                Text {
                                    objectName: "candidateYear"
                                    visible: rowItem.year.length > 0
                                    text: rowItem.year
                                    font: Theme.fontCaption
                                    color: Theme.inkSecondary
                                }
                                Text {
                                    objectName: "candidateOverview"
                                    visible: rowItem.overview.length > 0
                                    width: parent.width
                                    text: rowItem.overview
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: 11
                                    color: Theme.inkSecondary
                                }
                            }
                            Item {
                                id: spinnerSlot
                                width: 16
                                height: 16
                                anchors.verticalCenter: parent.verticalCenter
                                Spinner {
                                    objectName: "applySpinner"
                                    anchors.fill: parent
                                    visible: rowItem.isApplied
                                    color: Theme.inkSecondary
                                }
                            }
                        }
                    }
                }
            }
        }

        Divider {}

        // 7. The footer.
        Item {
            width: parent.width
            height: cancelButton.height + 32
            Text {
                id: sourceName
                objectName: "sourceName"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: rules.sourceName
                font: Theme.fontCaption
                color: Theme.inkSecondary
            }
            Text {
                objectName: "applyFailure"
                anchors.left: sourceName.right
                anchors.leftMargin: 12
                anchors.right: cancelButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: rules.applyFailure
                visible: text.length > 0
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.fontCaption
                color: Theme.warning
            }
            SheetButton {
                id: cancelButton
                objectName: "cancelButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cancel")
                onClicked: sheet.close()
            }
        }
    }
}
