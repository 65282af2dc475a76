import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Store
import Vantile.App

// The first-run page, while the library is not configured: one next step by the library
// source - connect Plex in the settings, or choose a folder and scan it - and where the
// metadata will come from.
Item {
    id: welcome

    readonly property bool plex: LibraryStore.librarySource === Library.Plex
    property bool pulse: false

    Column {
        id: stack
        objectName: "welcomeStack"
        anchors.centerIn: parent
        width: Math.min(parent.width, 560)
        spacing: 26

        Entrance { index: 0 }

        Text {
            objectName: "welcomeIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Icons.glyph("folder.badge.plus")
            font.family: Icons.family
            font.pixelSize: 46
            font.weight: Font.Light
            color: Theme.inkSecondary
            scale: welcome.pulse && !Motion.reduceMotion ? 1.06 : 1
            Behavior on scale {
                enabled: !Motion.reduceMotion
                NumberAnimation { duration: 1800; easing.type: Easing.InOutQuad }
            }
            Timer {
                // Swells and settles for ever: 1.8 s each way.
                interval: 1800
                running: !Motion.reduceMotion
                repeat: true
                triggeredOnStart: true
                onTriggered: welcome.pulse = !welcome.pulse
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
