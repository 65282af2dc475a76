import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.Player
import Vantile.App

// The first-run page, while the library is not configured: one next step by the library
// source - connect Plex in the settings, or choose a folder and scan it - and where the
// metadata will come from.
Item {
    id: welcome

    readonly property bool plex: LibraryStore.librarySource === Library.Plex
    property bool pulse: false
    // Nothing of the page is seen: the window is hidden or minimised, or the player window is up
    // in front of it while it is not the active window. The breathing holds meanwhile, so the
    // window draws no frames, and goes on from where it was.
    readonly property bool resting: !Window.window || !Window.window.visible
                                    || Window.window.visibility === Window.Minimized
                                    || (PlayerCover.coversMainWindow && !Window.active)

    Column {
        id: stack
        objectName: "welcomeStack"
        anchors.centerIn: parent
        width: Math.min(parent.width, 560)
        spacing: 26

        Entrance { index: 0 }

        Text {
            id: icon
            objectName: "welcomeIcon"
            // The scale the breathing gives.
            property real breath: 1
            anchors.horizontalCenter: parent.horizontalCenter
            text: Icons.glyph("folder.badge.plus")
            font.family: Icons.family
            font.pixelSize: 46
            font.weight: Font.Light
            color: Theme.inkSecondary
            scale: Motion.reduceMotion ? 1 : breath
            SequentialAnimation {
                // Swells to 1.06 while pulse is set and settles back, 1.8 s each way, for ever.
                objectName: "welcomeBreathing"
                running: !Motion.reduceMotion
                paused: running && welcome.resting
                loops: Animation.Infinite
                ScriptAction { script: welcome.pulse = true }
                NumberAnimation { target: icon; property: "breath"; to: 1.06; duration: 1800; easing.type: Easing.InOutQuad }
                ScriptAction { script: welcome.pulse = false }
                NumberAnimation { target: icon; property: "breath"; to: 1; duration: 1800; easing.type: Easing.InOutQuad }
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Text {
                objectName: "welcomeTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: welcome.plex ? "Connect your Plex server" : "Point it at your library"
                font.pixelSize: 26
                font.weight: Font.Bold
                color: Theme.ink
            }
            Text {
                objectName: "welcomeBody"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(460, stack.width)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: welcome.plex
                      ? "Sign in with Plex or enter a server address, and Vantile will browse and play straight from it."
                      : "Pick the folder holding your movies and TV shows. Everything gets read, matched and organised in here — nothing on disk is renamed or moved."
                font.pixelSize: 14
                color: Theme.inkSecondary
            }
        }

        AbstractButton {
            id: action
            objectName: "welcomeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: label.implicitWidth + 52
            implicitHeight: label.implicitHeight + 26
            background: Rectangle {
                radius: height / 2
                color: Theme.ink
            }
            contentItem: Item {
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 7
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Icons.glyph(welcome.plex ? "server.rack" : "folder")
                        font.family: Icons.family
                        font.pixelSize: 17
                        color: Theme.background
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: welcome.plex ? "Connect Plex" : "Choose Folder"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.background
                    }
                }
            }
            PressableStyle { pressedScale: 0.96 }
            onClicked: {
                if (welcome.plex) LibraryStore.showingSettings = true;
                else Shell.chooseLibraryFolder();
            }
        }

        Text {
            objectName: "welcomeFootnote"
            anchors.horizontalCenter: parent.horizontalCenter
            text: welcome.plex ? "Artwork and episode guides come from your Plex server."
                               : "Metadata comes from " + Shell.metadataSourceName + " — no account needed."
            font: Theme.fontCaption
            color: Theme.inkSecondary
        }
    }
}
