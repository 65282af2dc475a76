import QtQuick
import QtQuick.Window
import Vantile.Design
import Vantile.Player

// The player window of one presentation: the video, and the chrome over it.
Window {
    id: root

    required property PlaybackController controller
    required property PlayerWindowController presenter
    property string titleText
    property string subtitleText
    property QtObject store

    width: 1280
    height: 720
    color: "black"

    VideoSurface {
        id: video
        objectName: "videoSurface"
        anchors.fill: parent
        controller: root.controller
    }

    PlayerChrome {
        anchors.fill: parent
        titleText: root.titleText
        subtitleText: root.subtitleText
        onKeepBrowsing: root.presenter.shrinkToMini()
        onCloseRequested: root.presenter.close()
    }

    FullScreenButton {
        objectName: "fullScreenButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 18
        fullScreen: root.presenter.fullScreen
        onToggled: root.presenter.toggleFullScreen()
    }
}
