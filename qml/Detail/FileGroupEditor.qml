import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Detail

// The sheet that corrects one group of a title's files: a name of its own, and the season and
// episode it holds, picked from the title's episode guide or typed as numbers. The fields come
// from the group's stored correction once, as the sheet is shown. Save (Return) stores what the
// fields say, Reset removes the correction, Cancel (Escape) stores nothing. No button is ever
// disabled.
Dialog {
    id: editor
    objectName: "fileGroupEditor"

    property string entryID
    property string groupKey
    // The season whose files make the group.
    property int season: 1

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 520
    padding: 0
    closePolicy: Popup.CloseOnEscape

    readonly property color hairline: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b,
                                              Theme.dark ? 0.14 : 0.12)

    FileGroupEditing {
        id: editing
        objectName: "fileGroupEditing"
        entryID: editor.entryID
        season: editor.season
        groupKey: editor.groupKey
    }

    // Set once Save or Reset has stored, so a second Return on the way out stores nothing.
    property bool stored: false

    function save() {
        if (stored) return;
        stored = true;
        editing.save();
        close();
    }
    function reset() {
        if (stored) return;
        stored = true;
        editing.reset();
        close();
    }

    onAboutToShow: {
        stored = false;
        editing.begin();
        episodeList.positionViewAtBeginning();
        nameField.forceActiveFocus();
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.fade.duration; easing: Motion.fade.easing }
        NumberAnimation {
            property: "scale"; from: Motion.damped ? 1 : 0.96; to: 1
            duration: Motion.smooth.duration; easing: Motion.smooth.easing
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: Motion.fade.duration; easing: Motion.fade.easing }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.42 : 0.22)
        Behavior on opacity { NumberAnimation { duration: Motion.fade.duration } }
    }

    background: Rectangle {
        radius: 12
        color: Theme.background
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
    }

    header: null
    footer: null

    // A text field of the rounded-border style; Return in it saves.
    component Field: TextField {
        id: field
        color: Theme.ink
        placeholderTextColor: Qt.rgba(Theme.inkSecondary.r, Theme.inkSecondary.g, Theme.inkSecondary.b, 0.8)
        selectionColor: Theme.accent
        selectedTextColor: Theme.background
        font: Theme.fontBody
        selectByMouse: true
        leftPadding: 7
        rightPadding: 7
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            implicitHeight: 24
            radius: 5
            color: Theme.card
            border.width: 1
            border.color: field.activeFocus ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.55)
                                            : Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.2)
        }
        onAccepted: editor.save()
    }

    component SheetButton: AbstractButton {
        id: button
        property bool primary: false
        implicitWidth: Math.max(68, label.implicitWidth + 28)
        implicitHeight: label.implicitHeight + 10
        contentItem: Item {}
        background: Rectangle {
            radius: 6
            color: button.primary ? Theme.ink : Theme.surface
            border.width: button.primary ? 0 : 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
            Text {
                id: label
                anchors.centerIn: parent
                text: button.text
                font: Theme.fontBody
                color: button.primary ? Theme.background : Theme.ink
            }
        }
        PressableStyle { pressedScale: 0.96 }
    }

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: editor.hairline
    }

    contentItem: Column {
        id: sheet
        width: editor.width
        spacing: 0

        // Header: what is edited and how big it is.
        Column {
            width: parent.width
            padding: 20
            spacing: 6
            Text {
                objectName: "editorTitle"
                text: qsTr("Edit files")
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.ink
            }
            Text {
                objectName: "editorSubtitle"
                width: parent.width - 40
                text: editing.subtitle
                elide: Text.ElideRight
                font: Theme.fontBody
                color: Theme.inkSecondary
            }
        }

        Divider {}

        Column {
            id: body
            width: parent.width
            padding: 20
            spacing: 16
            readonly property real inner: width - 40

            // Name.
            Column {
                width: body.inner
                spacing: 5
                Text {
                    text: qsTr("Name")
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Field {
                    id: nameField
                    objectName: "nameField"
                    width: parent.width
                    placeholderText: editing.groupTitle
                    text: editing.title
                    onTextEdited: editing.title = text
                }
                Text {
                    objectName: "nameNote"
                    width: parent.width
                    text: qsTr("What this should be called in Vantile. Files on disk are not renamed.")
                    wrapMode: Text.Wrap
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
            }

            // Episode: from the guide, or by number.
            Column {
                width: body.inner
                spacing: 7

                Item {
                    width: parent.width
                    height: Math.max(question.implicitHeight, chip.implicitHeight)
                    Text {
                        id: question
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Which episode is this?")
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.ink
                    }
                    Rectangle {
                        id: chip
                        objectName: "episodeChip"
                        // The code stays while the chip goes, so it shrinks with its text.
                        property string code
                        readonly property bool wanted: editing.chipShown
                        property real reveal: wanted ? 1 : 0
                        Behavior on reveal {
                            NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                        }
                        function follow() { if (editing.chipShown) code = editing.chipText; }
                        Component.onCompleted: follow()
                        Connections {
                            target: editing
                            function onNumbersChanged() { chip.follow(); }
                        }

                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: chipText.implicitWidth + 16
                        implicitHeight: chipText.implicitHeight + 6
                        width: implicitWidth
                        height: implicitHeight
                        radius: height / 2
                        color: Theme.ink
                        visible: reveal > 0
                        opacity: reveal
                        scale: Math.max(0.00001, reveal)
                        Text {
                            id: chipText
                            objectName: "chipText"
                            anchors.centerIn: parent
                            text: chip.code
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.background
                        }
                    }
                }

                // The guide's episodes, searched by name or number.
                Field {
                    id: searchField
                    objectName: "episodeSearch"
                    visible: editing.hasGuide
                    width: parent.width
                    placeholderText: qsTr("Search episodes by name or number")
                    text: editing.query
                    onTextEdited: editing.query = text
                }
                Rectangle {
                    objectName: "episodeListBox"
                    visible: editing.hasGuide
                    width: parent.width
                    height: 190
                    radius: 9
                    color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.45)
                    clip: true

                    ListView {
                        id: episodeList
                        objectName: "episodeList"
                        anchors.fill: parent
                        model: editing.candidates
                        spacing: 3
                        boundsBehavior: Flickable.StopAtBounds
                        T.ScrollBar.vertical: PageScrollBar {}

                        delegate: T.AbstractButton {
                            id: row
                            required property int index
                            required property string code
                            required property string title
                            required property bool selected
                            required property bool taken

                            objectName: "episodeChoice:" + code
                            width: ListView.view.width
                            implicitHeight: Math.max(rowCode.implicitHeight, rowTitle.implicitHeight) + 14
                            hoverEnabled: true
                            focusPolicy: Qt.NoFocus

                            readonly property color clearInk: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0)
                            background: Rectangle {
                                radius: 7
                                color: row.selected ? Theme.ink
                                                    : row.hovered ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.06)
                                                                  : row.clearInk
                                Behavior on color {
                                    ColorAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                                }
                            }
                            contentItem: Item {
                                Text {
                                    id: rowCode
                                    objectName: "choiceCode"
                                    x: 10
                                    width: 54
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.code
                                    font.family: "monospace"
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                    color: row.selected ? Theme.background : Theme.inkSecondary
                                }
                                Text {
                                    id: rowTitle
                                    objectName: "choiceTitle"
                                    anchors.left: rowCode.right
                                    anchors.leftMargin: 9
                                    anchors.right: takenMark.visible ? takenMark.left : parent.right
                                    anchors.rightMargin: takenMark.visible ? 9 : 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 12
                                    color: row.selected ? Theme.background : Theme.ink
                                }
                                Text {
                                    id: takenMark
                                    objectName: "takenMark"
                                    visible: row.taken
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("has a file")
                                    font.pixelSize: 9
                                    font.weight: Font.DemiBold
                                    color: row.selected
                                           ? Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.8)
                                           : Theme.inkSecondary
                                }
                            }
                            onClicked: editing.pick(index)
                        }
                    }

                    Text {
                        objectName: "noMatchText"
                        visible: episodeList.count === 0
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: editing.noMatchText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }
                Text {
                    objectName: "noGuideNote"
                    visible: !editing.hasGuide
                    width: parent.width
                    text: qsTr("This title has no episode guide, so type the numbers by hand below.")
                    wrapMode: Text.Wrap
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }

                Row {
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Or by number")
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                    Field {
                        id: seasonField
                        objectName: "seasonField"
                        width: 78
                        placeholderText: qsTr("Season")
                        text: editing.seasonText
                        onTextEdited: editing.seasonText = text
                    }
                    Field {
                        id: episodeField
                        objectName: "episodeField"
                        width: 78
                        placeholderText: qsTr("Episode")
                        text: editing.episodeText
                        onTextEdited: editing.episodeText = text
                    }
                }
            }

            // The group's files.
            Rectangle {
                objectName: "filesBlock"
                width: body.inner
                height: files.implicitHeight + 24
                radius: 9
                color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.6)
                Column {
                    id: files
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 4
                    Repeater {
                        model: editing.shownFiles
                        delegate: Text {
                            required property string modelData
                            objectName: "fileName"
                            width: files.width
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: Theme.inkSecondary
                        }
                    }
                    Text {
                        objectName: "moreFiles"
                        visible: text.length > 0
                        text: editing.moreText
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }
            }
        }

        Divider {}

        // Footer: Reset on the left, Cancel and Save on the right.
        Item {
            width: parent.width
            height: Math.max(resetButton.implicitHeight, buttons.implicitHeight) + 32
            AbstractButton {
                id: resetButton
                objectName: "resetButton"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Reset")
                focusPolicy: Qt.NoFocus
                contentItem: Text {
                    text: resetButton.text
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
                background: null
                onClicked: editor.reset()
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                SheetButton {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    focusPolicy: Qt.NoFocus
                    onClicked: editor.close()
                }
                SheetButton {
                    objectName: "saveButton"
                    text: qsTr("Save")
                    primary: true
                    focusPolicy: Qt.NoFocus
                    onClicked: editor.save()
                }
            }
        }
    }

    // Return saves from anywhere in the sheet (the fields say it themselves).
    Shortcut {
        enabled: editor.opened
        sequences: ["Return", "Enter"]
        onActivated: editor.save()
    }
}
