import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Settings

// The catalogue the next scan matches against, the TMDB credential and its test.
Column {
    id: pane

    required property SettingsState settings

    spacing: 10

    Repeater {
        model: pane.settings.sourceCards

        AbstractButton {
            id: card
            required property var modelData
            readonly property bool selected: pane.settings.metadataSource === modelData.raw

            objectName: "sourceCard." + modelData.raw
            width: pane.width
            implicitHeight: cardRow.implicitHeight + 24
            contentItem: Item {}
            background: Rectangle {
                radius: 10
                color: Theme.card
                border.width: 1.5
                border.color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, card.selected ? 0.35 : 0)
                Behavior on border.color { ColorAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

                Row {
                    id: cardRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 12
                    Text {
                        objectName: "radioMark"
                        topPadding: 1
                        text: Icons.glyph(card.selected ? "largecircle.fill.circle" : "circle")
                        font.family: Icons.family
                        font.pixelSize: 14
                        color: card.selected ? Theme.ink : Theme.inkSecondary
                    }
                    Column {
                        width: parent.width - x
                        spacing: 2
                        Row {
                            spacing: 7
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.modelData.name
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.ink
                            }
                            SettingsBadge {
                                objectName: "noKeyBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: card.modelData.keyless
                                text: "no key"
                            }
                        }
                        Text {
                            width: parent.width
                            text: card.modelData.description
                            font.pixelSize: 11
                            color: Theme.inkSecondary
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
            PressableStyle { pressedScale: 0.995 }
            onClicked: pane.settings.chooseSource(modelData.raw)
        }
    }

    Column {
        width: parent.width
        spacing: 8

        Item {
            width: parent.width
            height: headerRow.implicitHeight
            Row {
                id: headerRow
                spacing: 7
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "TMDB API key"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                SettingsBadge {
                    objectName: "credentialBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.settings.credentialBadge
                }
            }
            Row {
                objectName: "keyInUse"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: pane.settings.keyInUse
                spacing: 3
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Icons.glyph("checkmark.circle.fill")
                    font.family: Icons.family
                    font.pixelSize: 10
                    color: Theme.inkSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "in use"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Theme.inkSecondary
                }
            }
        }

        Rectangle {
            width: parent.width
            height: box.implicitHeight
            radius: 10
            color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.6)

            Column {
                id: box
                width: parent.width
                padding: 12
                spacing: 8

                TextField {
                    id: keyField
                    objectName: "keyField"
                    width: parent.width - 24
                    echoMode: TextInput.Password
                    placeholderText: "TMDB API key or v4 read token"
                    text: pane.settings.keyDraft
                    onTextEdited: pane.settings.keyDraft = text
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
                        border.color: keyField.activeFocus ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.55)
                                                           : Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.2)
                    }
                }

                Item {
                    width: parent.width - 24
                    height: Math.max(verifyButton.implicitHeight, link.implicitHeight)
                    Row {
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        SettingsButton {
                            id: verifyButton
                            objectName: "verifyButton"
                            text: "Verify key"
                            enabled: pane.settings.canVerify
                            onClicked: pane.settings.verify()
                        }
                        Spinner {
                            objectName: "verifySpinner"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: pane.settings.verifying
                            running: visible
                            color: Theme.inkSecondary
                        }
                        Text {
                            objectName: "verifyResult"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, box.width - 24 - verifyButton.width - link.width - 40)
                            elide: Text.ElideRight
                            text: pane.settings.verifyResult
                            visible: opacity > 0
                            opacity: pane.settings.hasVerifyResult ? 1 : 0
                            font: Theme.fontCaption
                            color: pane.settings.verifyWorked ? Theme.inkSecondary : Theme.warning
                            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
                        }
                    }
                    Text {
                        id: link
                        objectName: "keyLink"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Get a free key"
                        font: Theme.fontCaption
                        color: Theme.accent
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: pane.settings.openKeyPage()
                        }
                    }
                }

                SettingsCaption {
                    objectName: "credentialNote"
                    width: parent.width - 24
                    text: pane.settings.credentialNote
                }
                SettingsCaption {
                    width: parent.width - 24
                    text: "This product uses the TMDB API but is not endorsed or certified by TMDB."
                }
            }
        }
    }

    SettingsCaption {
        text: "Changing source takes effect on the next rescan. Matches you fixed by hand are kept."
    }
}
