import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Library
import Vantile.Settings

// The library source pane: the two sources as tiles and, for the Plex source, the account
// (sign-in by PIN, then the account's servers), a manual connection by address and token with
// its test, and the configured server's reload and stream-settings finder. The rules and the
// tasks live in PlexSettings; this file lays them out.
Item {
    id: section
    objectName: "plexSettingsSection"

    implicitWidth: 576
    implicitHeight: column.implicitHeight

    readonly property bool plexSource: LibraryStore.librarySource === Library.Plex
    readonly property color hairline: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b,
                                              Theme.dark ? 0.14 : 0.12)

    PlexSettings {
        id: pane
        objectName: "plexSettings"
    }

    // The manual fields follow what is saved each time the Plex panel comes on screen.
    onPlexSourceChanged: if (plexSource) pane.loadFields()
    Component.onCompleted: if (plexSource) pane.loadFields()

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a); }

    // A font of the system family at a size in points, with an optional weight.
    function systemFont(size, weight) {
        return Qt.font({ family: Theme.fontBody.family, pixelSize: Math.round(size),
                         weight: weight === undefined ? Font.Normal : weight });
    }

    // ---- pieces

    // A text button without a frame (caption, secondary ink).
    component PlainButton: T.AbstractButton {
        id: plain
        property color ink: Theme.inkSecondary
        implicitWidth: plainLabel.implicitWidth
        implicitHeight: plainLabel.implicitHeight + 4
        hoverEnabled: true
        contentItem: Text {
            id: plainLabel
            text: plain.text
            font: Theme.fontCaption
            color: plain.ink
            opacity: plain.enabled ? (plain.hovered ? 1 : 0.92) : 0.4
            verticalAlignment: Text.AlignVCenter
        }
        background: null
        PressableStyle { pressedScale: 1 }
    }

    // A button with a rounded frame, shrinking a little when pressed.
    component FramedButton: T.AbstractButton {
        id: framed
        implicitWidth: framedLabel.implicitWidth + 24
        implicitHeight: framedLabel.implicitHeight + 10
        hoverEnabled: true
        contentItem: Text {
            id: framedLabel
            text: framed.text
            font: section.systemFont(12, Font.DemiBold)
            color: Theme.ink
            opacity: framed.enabled ? 1 : 0.4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            opacity: framed.enabled ? 1 : 0.5
            color: framed.hovered && framed.enabled ? Qt.lighter(Theme.card, Theme.dark ? 1.25 : 1.03) : Theme.card
            border.width: 1
            border.color: section.withAlpha(Theme.stroke, 0.22)
        }
        // The press style owns the button's own opacity.
        PressableStyle { pressedScale: 0.96 }
    }

    // A field with a rounded border. Return in it does nothing: only the buttons save or test.
    component ManualField: TextField {
        id: field
        Layout.fillWidth: true
        color: Theme.ink
        placeholderTextColor: section.withAlpha(Theme.inkSecondary, 0.8)
        selectionColor: Theme.accent
        selectedTextColor: Theme.background
        font: section.systemFont(12, Font.DemiBold)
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
            border.color: field.activeFocus ? section.withAlpha(Theme.ink, 0.55) : section.withAlpha(Theme.stroke, 0.2)
        }
        Keys.onShortcutOverride: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) event.accepted = true;
        }
        Keys.onReturnPressed: (event) => { event.accepted = true; }
        Keys.onEnterPressed: (event) => { event.accepted = true; }
    }

    // A symbol of the icon table.
    component Symbol: Text {
        property string name
        property real size: 12
        text: Icons.glyph(name)
        font.family: Icons.family
        font.pixelSize: Math.round(size * 1.2)
        verticalAlignment: Text.AlignVCenter
    }

    // One source tile: the symbol and the label on a capsule.
    component SourceTile: T.AbstractButton {
        id: tile
        required property int source
        readonly property bool selected: LibraryStore.librarySource === source
        objectName: "sourceTile." + (source === Library.Plex ? "plex" : "local")
        implicitWidth: tileRow.implicitWidth + 28
        implicitHeight: tileRow.implicitHeight + 16
        contentItem: Item {
            RowLayout {
                id: tileRow
                anchors.centerIn: parent
                spacing: 7
                Symbol {
                    name: pane.sourceSymbol(tile.source)
                    color: tile.selected ? Theme.background : Theme.ink
                }
                Text {
                    text: pane.sourceLabel(tile.source)
                    font: section.systemFont(12, Font.Medium)
                    color: tile.selected ? Theme.background : Theme.ink
                }
            }
        }
        background: Rectangle {
            radius: height / 2
            color: tile.selected ? Theme.ink : Theme.card
            border.width: 1
            border.color: section.withAlpha(Theme.stroke, tile.selected ? 0 : 0.4)
            Behavior on color { ColorAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
        }
        onClicked: pane.chooseSource(source)
        PressableStyle { pressedScale: 0.96 }
    }

    // ---- the pane

    ColumnLayout {
        id: column
        width: section.width
        spacing: 14

        Row {
            objectName: "sourcePicker"
            spacing: 8
            Repeater {
                model: [Library.Local, Library.Plex]
                delegate: SourceTile {
                    required property var modelData
                    source: modelData
                }
            }
        }

        Text {
            objectName: "sourceDescription"
            Layout.fillWidth: true
            text: pane.sourceDescription(LibraryStore.librarySource)
            font: Theme.fontCaption
            color: Theme.inkSecondary
            wrapMode: Text.Wrap
        }

        Rectangle {
            objectName: "plexDivider"
            visible: section.plexSource
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            implicitHeight: 1
            color: section.hairline
        }

        ColumnLayout {
            id: plexPanel
            objectName: "plexPanel"
            visible: section.plexSource
            Layout.fillWidth: true
            spacing: 12
            opacity: section.plexSource ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

            // ---- the account block: sign in

            RowLayout {
                objectName: "signInBlock"
                visible: pane.accountBlock === PlexSettings.SignInButton
                spacing: 10
                T.AbstractButton {
                    id: signInButton
                    objectName: "signInButton"
                    enabled: !pane.busy
                    implicitWidth: signInRow.implicitWidth + 32
                    implicitHeight: signInRow.implicitHeight + 18
                    contentItem: Item {
                        opacity: signInButton.enabled ? 1 : 0.5
                        RowLayout {
                            id: signInRow
                            anchors.centerIn: parent
                            spacing: 7
                            Symbol { name: "person.badge.key"; size: 13; color: Theme.background }
                            Text {
                                text: "Sign in with Plex"
                                font: section.systemFont(13, Font.DemiBold)
                                color: Theme.background
                            }
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.ink
                        opacity: signInButton.enabled ? 1 : 0.5
                    }
                    onClicked: pane.signIn()
                    PressableStyle { pressedScale: 0.96 }
                }
                Spinner {
                    objectName: "signInSpinner"
                    visible: pane.busy
                    running: visible
                    implicitWidth: 14
                    implicitHeight: 14
                    color: Theme.inkSecondary
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "signInFailure"
                visible: pane.accountBlock === PlexSettings.SignInButton && pane.accountFailed
                Layout.fillWidth: true
                text: pane.accountFailure
                textFormat: Text.PlainText
                font: Theme.fontCaption
                color: Theme.warning
                wrapMode: Text.Wrap
            }

            // ---- the account block: the PIN to approve

            Rectangle {
                objectName: "codePanel"
                visible: pane.accountBlock === PlexSettings.CodePanel
                Layout.fillWidth: true
                implicitHeight: codeColumn.implicitHeight + 24
                radius: 10
                color: section.withAlpha(Theme.surface, 0.6)

                ColumnLayout {
                    id: codeColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 7

                    Text {
                        text: "Approve this app in your browser"
                        font: section.systemFont(13, Font.DemiBold)
                        color: Theme.ink
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: codeText.implicitHeight + 18
                        radius: 8
                        color: Theme.card
                        TextMetrics {
                            id: codeMetrics
                            font: codeText.baseFont
                            text: codeText.text
                        }
                        TextEdit {
                            id: codeText
                            objectName: "codeText"
                            readonly property font baseFont: Qt.font({ family: "monospace", pixelSize: 23,
                                                                       weight: Font.Bold, letterSpacing: 1.5 })
                            readonly property real fit: Math.max(0.6, Math.min(1, (parent.width - 24)
                                                                 / Math.max(1, codeMetrics.advanceWidth + 1.5 * text.length)))
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 24
                            text: pane.codeText
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.NoWrap
                            clip: true
                            color: Theme.ink
                            selectionColor: Theme.accent
                            selectedTextColor: Theme.background
                            font.family: "monospace"
                            font.weight: Font.Bold
                            font.letterSpacing: 1.5
                            font.pixelSize: Math.round(23 * fit)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        PlainButton {
                            objectName: "signInPageLink"
                            text: "Open plex.tv again"
                            ink: Theme.accent
                            onClicked: pane.openSignInPage()
                        }
                        PlainButton {
                            objectName: "copyCodeButton"
                            text: "Copy code"
                            onClicked: pane.copyCode()
                        }
                        Item { Layout.fillWidth: true }
                        PlainButton {
                            objectName: "cancelSignInButton"
                            text: "Cancel"
                            onClicked: pane.cancelSignIn()
                        }
                    }
                    Text {
                        text: "Waiting for approval…"
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }
            }

            // ---- the account block: signed in, the servers

            RowLayout {
                objectName: "signedInHeader"
                visible: pane.accountBlock === PlexSettings.ServerList
                Layout.fillWidth: true
                spacing: 9
                RowLayout {
                    spacing: 5
                    Symbol { name: "checkmark.seal.fill"; color: Theme.inkSecondary }
                    Text {
                        text: "Signed in to Plex"
                        font: section.systemFont(12, Font.DemiBold)
                        color: Theme.inkSecondary
                    }
                }
                Item { Layout.fillWidth: true }
                PlainButton {
                    objectName: "refreshServersButton"
                    text: "Refresh servers"
                    onClicked: pane.refreshServers()
                }
                PlainButton {
                    objectName: "signOutButton"
                    text: "Sign out"
                    onClicked: pane.signOut()
                }
            }
            Text {
                objectName: "noServers"
                visible: pane.accountBlock === PlexSettings.ServerList && pane.serverCount === 0
                Layout.fillWidth: true
                text: "No servers found on this account yet. Refresh, or enter an address below."
                font: Theme.fontCaption
                color: Theme.inkSecondary
                wrapMode: Text.Wrap
            }
            Column {
                objectName: "serverRows"
                visible: pane.accountBlock === PlexSettings.ServerList && pane.serverCount > 0
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: pane.servers
                    delegate: T.AbstractButton {
                        id: row
                        required property int index
                        required property string serverID
                        required property string name
                        required property string address
                        required property bool current
                        objectName: "serverRow." + serverID
                        width: parent ? parent.width : 0
                        implicitHeight: rowContent.implicitHeight + 22
                        readonly property color ink: current ? Theme.background : Theme.ink
                        contentItem: Item {
                            RowLayout {
                                id: rowContent
                                x: 11
                                width: parent.width - 22
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10
                                Symbol { name: "server.rack"; color: row.ink }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 1
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.name
                                        textFormat: Text.PlainText
                                        font: section.systemFont(13, Font.DemiBold)
                                        color: row.ink
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.address
                                        textFormat: Text.PlainText
                                        font: section.systemFont(10)
                                        color: row.current ? section.withAlpha(Theme.background, 0.7) : Theme.inkSecondary
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                    }
                                }
                                Symbol {
                                    objectName: "currentMark"
                                    visible: row.current
                                    name: "checkmark"
                                    size: 11
                                    font.weight: Font.Bold
                                    color: row.ink
                                }
                            }
                        }
                        background: Rectangle {
                            radius: 10
                            color: row.current ? Theme.ink : Theme.card
                        }
                        onClicked: pane.connectRow(index)
                        PressableStyle { pressedScale: 0.99 }
                    }
                }
            }

            // ---- "Connect manually"

            ColumnLayout {
                objectName: "manualGroup"
                Layout.fillWidth: true
                spacing: 0
                property bool expanded: false

                T.AbstractButton {
                    id: disclosure
                    objectName: "connectManually"
                    implicitWidth: disclosureRow.implicitWidth
                    implicitHeight: disclosureRow.implicitHeight + 4
                    contentItem: Item {
                        RowLayout {
                            id: disclosureRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Text {
                                text: Icons.glyph("chevron.right")
                                font.family: Icons.family
                                font.pixelSize: 13
                                color: Theme.inkSecondary
                                rotation: disclosure.parent.expanded ? 90 : 0
                                Behavior on rotation { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
                            }
                            Text {
                                text: "Connect manually"
                                font: section.systemFont(12, Font.DemiBold)
                                color: Theme.ink
                            }
                        }
                    }
                    onClicked: parent.expanded = !parent.expanded
                }

                ColumnLayout {
                    objectName: "manualContent"
                    visible: parent.expanded
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8

                    ManualField {
                        objectName: "manualURLField"
                        placeholderText: "http://192.168.1.10:32400"
                        text: pane.manualURL
                        onTextEdited: pane.manualURL = text
                    }
                    ManualField {
                        objectName: "manualTokenField"
                        placeholderText: "X-Plex-Token"
                        echoMode: TextInput.Password
                        text: pane.manualToken
                        onTextEdited: pane.manualToken = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        FramedButton {
                            objectName: "useServerButton"
                            text: "Use this server"
                            enabled: pane.canUseServer
                            onClicked: pane.useServer()
                        }
                        FramedButton {
                            objectName: "testButton"
                            text: "Test"
                            enabled: pane.canTest
                            onClicked: pane.test()
                        }
                        Spinner {
                            objectName: "testSpinner"
                            visible: pane.testing
                            running: visible
                            implicitWidth: 14
                            implicitHeight: 14
                            color: Theme.inkSecondary
                        }
                        Text {
                            objectName: "testResult"
                            visible: pane.hasTestResult
                            Layout.fillWidth: true
                            text: pane.testResult
                            textFormat: Text.PlainText
                            font: Theme.fontCaption
                            color: pane.testSucceeded ? Theme.inkSecondary : Theme.warning
                            elide: Text.ElideRight
                            opacity: visible ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing } }
                        }
                        Item { Layout.fillWidth: !pane.hasTestResult }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Find your token from any Plex web page: open a library item, choose Get Info → View XML, and copy the X-Plex-Token from the URL."
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }

            // ---- the configured server

            ColumnLayout {
                objectName: "configuredServer"
                visible: pane.savedAddress !== ""
                Layout.fillWidth: true
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Symbol { name: "link"; size: 10; color: Theme.inkSecondary }
                    Text {
                        objectName: "savedAddress"
                        Layout.fillWidth: true
                        text: pane.savedAddress
                        textFormat: Text.PlainText
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    PlainButton {
                        objectName: "reloadLibraryButton"
                        text: "Reload library"
                        onClicked: pane.reloadLibrary()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    FramedButton {
                        objectName: "findStreamSettingsButton"
                        text: "Find working stream settings"
                        enabled: !pane.diagnosing
                        onClicked: pane.findStreamSettings()
                    }
                    Spinner {
                        objectName: "findSpinner"
                        visible: pane.diagnosing
                        running: visible
                        implicitWidth: 14
                        implicitHeight: 14
                        color: Theme.inkSecondary
                    }
                    Item { Layout.fillWidth: true }
                }
                Rectangle {
                    objectName: "reportBox"
                    visible: pane.hasDiagnosis
                    Layout.fillWidth: true
                    implicitHeight: reportView.height + 20
                    radius: 8
                    color: section.withAlpha(Theme.surface, 0.5)

                    Flickable {
                        id: reportView
                        objectName: "reportView"
                        x: 10
                        y: 10
                        width: parent.width - 20
                        height: Math.min(130, reportText.implicitHeight)
                        contentWidth: width
                        contentHeight: reportText.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        T.ScrollBar.vertical: ScrollBar { policy: reportView.contentHeight > reportView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                        TextEdit {
                            id: reportText
                            objectName: "reportText"
                            width: reportView.width - 12
                            text: pane.diagnosis
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: pane.diagnosisWorked ? Theme.inkSecondary : Theme.warning
                            selectionColor: Theme.accent
                            selectedTextColor: Theme.background
                        }
                    }
                }
            }
        }
    }
}
