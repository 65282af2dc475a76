import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Settings

// The credits sheet: the components the player links, the notices owed to the data services and
// the licence texts, one open at a time. "Done" (or Return) emits closed(); whoever shows the
// sheet closes it then. Each showing is a new sheet, so every licence starts closed.
FocusScope {
    id: view
    objectName: "acknowledgementsView"

    signal closed()

    // The `file` of the one open licence; empty while all are closed.
    property string expanded: ""

    implicitWidth: 620
    implicitHeight: 620
    // Keys go to the sheet wherever the pointer clicked in it.
    focus: true

    function done() { closed(); }

    // Return belongs to "Done" while the sheet has the keyboard, even over a window shortcut.
    Keys.onShortcutOverride: event => {
        event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
    }
    Keys.onReturnPressed: done()
    Keys.onEnterPressed: done()

    // A text in the caption style that wraps onto as many lines as it needs.
    component Caption: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: Theme.fontCaption
        color: Theme.inkSecondary
    }

    component Heading: Text {
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.ink
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- header
        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 8

            Text {
                objectName: "sheetTitle"
                text: qsTr("Acknowledgements")
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.ink
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: doneButton
                objectName: "doneButton"
                text: qsTr("Done")
                focusPolicy: Qt.NoFocus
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
                onClicked: view.done()
            }
        }

        Rectangle {
            objectName: "divider"
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.12)
        }

        // ---- the credits
        Flickable {
            id: scroll
            objectName: "creditsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: blocks.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: PageScrollBar { policy: T.ScrollBar.AsNeeded }

            Column {
                id: blocks
                x: 22
                width: scroll.width - 44
                topPadding: 22
                bottomPadding: 22
                spacing: 22

                Text {
                    objectName: "intro"
                    width: parent.width
                    text: Acknowledgements.intro
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }

                // ---- components
                Column {
                    objectName: "components"
                    width: parent.width
                    spacing: 14

                    Repeater {
                        model: Acknowledgements.components
                        delegate: Column {
                            id: component
                            required property var modelData
                            objectName: "component"
                            width: parent.width
                            spacing: 3

                            RowLayout {
                                width: parent.width
                                spacing: 8
                                Text {
                                    objectName: "componentName"
                                    text: component.modelData.name
                                    textFormat: Text.PlainText
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: Theme.ink
                                }
                                Text {
                                    objectName: "componentLicense"
                                    text: component.modelData.license
                                    textFormat: Text.PlainText
                                    font: Theme.fontCaption
                                    color: Theme.inkSecondary
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    objectName: "sourceLink"
                                    text: qsTr("Source")
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontCaption.family
                                    font.pixelSize: Theme.fontCaption.pixelSize
                                    font.weight: Theme.fontCaption.weight
                                    font.underline: linkArea.containsMouse
                                    color: Theme.ink
                                    MouseArea {
                                        id: linkArea
                                        anchors.fill: parent
                                        anchors.margins: -4
                                        hoverEnabled: true
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: Qt.openUrlExternally(component.modelData.source)
                                    }
                                }
                            }
                            Text {
                                objectName: "componentRole"
                                width: parent.width
                                text: component.modelData.role
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Theme.fontBody
                                color: Theme.inkSecondary
                            }
                        }
                    }

                    Caption { objectName: "packagingNote"; text: Acknowledgements.packagingNote }
                    Caption { objectName: "linkingNote"; text: Acknowledgements.linkingNote }
                }

                // ---- notices
                Column {
                    objectName: "notices"
                    width: parent.width
                    spacing: 8

                    Heading { text: qsTr("Notices") }
                    Repeater {
                        model: Acknowledgements.notices
                        delegate: Caption {
                            required property string modelData
                            objectName: "notice"
                            text: modelData
                        }
                    }
                }

                // ---- licences
                Column {
                    objectName: "licences"
                    width: parent.width
                    spacing: 8

                    Heading { text: qsTr("Licences") }
                    Repeater {
                        model: Acknowledgements.licenseTexts
                        delegate: Column {
                            id: licence
                            required property var modelData
                            readonly property bool open: view.expanded === modelData.file
                            objectName: "licence." + modelData.file
                            width: parent.width

                            AbstractButton {
                                id: disclosure
                                objectName: "disclosure"
                                width: parent.width
                                focusPolicy: Qt.NoFocus
                                implicitHeight: disclosureRow.implicitHeight + 4
                                hoverEnabled: true
                                onClicked: view.expanded = licence.open ? "" : licence.modelData.file
                                contentItem: Item {}
                                background: Row {
                                    id: disclosureRow
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    Text {
                                        objectName: "chevron"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: Icons.glyph("chevron.right")
                                        font.family: Icons.family
                                        font.pixelSize: 14
                                        color: disclosure.hovered ? Theme.ink : Theme.inkSecondary
                                        rotation: licence.open ? 90 : 0
                                        Behavior on rotation {
                                            enabled: !Motion.reduceMotion
                                            NumberAnimation {
                                                duration: Motion.snappy.duration
                                                easing: Motion.snappy.easing
                                            }
                                        }
                                    }
                                    Text {
                                        objectName: "licenceTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: licence.modelData.title
                                        textFormat: Text.PlainText
                                        font.pixelSize: 13
                                        color: Theme.ink
                                    }
                                }
                            }

                            // Read from the resources only while it is open.
                            Loader {
                                objectName: "licenceBody"
                                width: parent.width
                                active: licence.open
                                visible: active
                                sourceComponent: Item {
                                    implicitHeight: body.implicitHeight + 6
                                    TextEdit {
                                        id: body
                                        objectName: "licenceText"
                                        y: 6
                                        width: parent.width
                                        text: Acknowledgements.shownLicence(licence.modelData.file)
                                        textFormat: TextEdit.PlainText
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        font.family: "monospace"
                                        font.pixelSize: 11
                                        color: Theme.inkSecondary
                                        selectionColor: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.25)
                                        selectedTextColor: Theme.ink
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
