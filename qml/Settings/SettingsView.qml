import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design
import Vantile.Store
import Vantile.Settings

// The settings window: a title bar with "Done" (Return too) over one scrolling column of
// sections. Its state is made with it; each opening builds a new one.
Rectangle {
    id: view
    objectName: "settingsView"

    // The application's updater, for the automatic-check switch (the user default otherwise).
    property alias updater: viewState.updater
    // What "Relaunch Vantile" calls (an object with relaunchRunning()).
    property alias installer: viewState.installer
    readonly property alias settings: viewState

    implicitWidth: 620
    implicitHeight: 620
    color: Theme.background

    // Closes the window: the presenter's flag is cleared.
    function dismiss() { LibraryStore.showingSettings = false; }

    SettingsState {
        id: viewState
        objectName: "settingsState"
        onScreen: view.visible
        commandLine: CommandLineTool
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.visible && !credits.visible
        onActivated: view.dismiss()
    }

    Item {
        id: titleBar
        width: parent.width
        height: doneButton.implicitHeight + 40

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Settings"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.ink
        }
        SettingsButton {
            id: doneButton
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Done"
            onClicked: view.dismiss()
        }
    }
    Rectangle {
        id: divider
        anchors.top: titleBar.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, Theme.dark ? 0.14 : 0.12)
    }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            contentItem: Rectangle {
                implicitWidth: 6
                implicitHeight: 40
                radius: 3
                color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.3)
            }
        }

        Column {
            id: column
            objectName: "settingsColumn"
            x: 22
            width: scroller.width - 44
            topPadding: 22
            bottomPadding: 22
            spacing: 26

            Repeater {
                model: viewState.sections

                Column {
                    id: section
                    required property string sectionID
                    required property string title
                    required property string description
                    required property bool shown

                    objectName: "section." + sectionID
                    width: column.width
                    visible: shown

                    SettingsHeader {
                        visible: section.sectionID !== "ticket" && section.sectionID !== "advanced"
                        title: section.title
                        description: section.description
                    }
                    Loader {
                        width: parent.width
                        active: section.visible || item !== null
                        sourceComponent: {
                            switch (section.sectionID) {
                            case "ticket": return ticketPane;
                            case "appearance": return appearancePane;
                            case "librarySource": return sourcePane;
                            case "folders": return foldersPane;
                            case "sources": return sourcesPane;
                            case "offline": return offlinePane;
                            case "playback": return playbackPane;
                            case "updates": return updatesPane;
                            case "commandLine": return commandLinePane;
                            case "storage": return storagePane;
                            case "about": return aboutPane;
                            case "advanced": return advancedGroup;
                            default: return null;
                            }
                        }
                    }
                }
            }
        }
    }

    Component { id: ticketPane; TicketPane { settings: viewState } }
    Component { id: appearancePane; AppearancePane { settings: viewState } }
    Component { id: sourcePane; PlexSettingsSection {} }
    Component { id: foldersPane; FoldersPane { settings: viewState } }
    Component { id: sourcesPane; SourcesPane { settings: viewState } }
    Component { id: offlinePane; OfflinePane { settings: viewState } }
    Component { id: playbackPane; PlaybackPane { settings: viewState } }
    Component { id: updatesPane; UpdatesPane { settings: viewState } }
    Component { id: commandLinePane; CommandLinePane { settings: viewState } }
    Component { id: storagePane; StoragePane { settings: viewState } }
    Component { id: aboutPane; AboutPane { settings: viewState } }
    Component {
        id: advancedGroup
        Column {
            spacing: 0
            AbstractButton {
                id: disclosure
                objectName: "advancedDisclosure"
                width: parent.width
                implicitHeight: advancedLabel.implicitHeight
                contentItem: Item {}
                background: Item {}
                onClicked: viewState.showingAdvanced = !viewState.showingAdvanced
                Text {
                    id: chevron
                    y: 2
                    text: Icons.glyph("chevron.right")
                    font.family: Icons.family
                    font.pixelSize: 12
                    color: Theme.inkSecondary
                    rotation: viewState.showingAdvanced ? 90 : 0
                    Behavior on rotation { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
                }
                SettingsHeader {
                    id: advancedLabel
                    x: chevron.width + 6
                    width: parent.width - x
                    bottomPadding: 0
                    title: "Advanced"
                    description: "CRT mode and other things most people never need."
                }
            }
            Loader {
                objectName: "advancedContent"
                visible: viewState.showingAdvanced
                active: visible
                width: parent.width
                sourceComponent: AdvancedPane { settings: viewState }
            }
        }
    }

    // The credits, over the window while showingAcknowledgements is set.
    Popup {
        id: credits
        objectName: "creditsSheet"
        parent: view
        modal: true
        focus: true
        visible: viewState.showingAcknowledgements
        x: (view.width - width) / 2
        y: (view.height - height) / 2
        width: Math.min(view.width - 40, creditsLoader.item && creditsLoader.item.implicitWidth > 0 ? creditsLoader.item.implicitWidth : 520)
        height: Math.min(view.height - 40, creditsLoader.item && creditsLoader.item.implicitHeight > 0 ? creditsLoader.item.implicitHeight : 520)
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: viewState.showingAcknowledgements = false
        background: Rectangle {
            radius: 12
            color: Theme.background
            border.width: 1
            border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.14)
        }
        Loader {
            id: creditsLoader
            anchors.fill: parent
            active: credits.visible
            focus: true // Return reaches the credits' own "Done"
            sourceComponent: AcknowledgementsView {
                onClosed: viewState.showingAcknowledgements = false
            }
        }
    }
}
