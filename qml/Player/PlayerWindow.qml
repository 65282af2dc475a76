import QtQuick
import QtQuick.Window
import Vantile.Design
import Vantile.Player

// The player window of one presentation: the video, and over it the loading overlay, the
// transport bar, the up-next card, the film suggestions and the chrome.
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

    PlayerLoadingOverlay {
        anchors.fill: parent
        controller: root.controller
        titleText: root.titleText
    }

    PlayerTransport {
        id: transport
        anchors.fill: parent
        controller: root.controller
        presenter: root.presenter
    }

    UpNextState {
        id: upNext
        objectName: "upNextState"
        presenter: root.presenter
        controller: root.controller
    }

    PlayerNextUp {
        anchors.fill: parent
        upNext: upNext
    }

    PlayerRecommendations {
        anchors.fill: parent
        upNext: upNext
    }

    PlayerChrome {
        id: chrome
        anchors.fill: parent
        presenter: root.presenter
        titleText: root.titleText
        subtitleText: root.subtitleText
        onKeepBrowsing: root.presenter.shrinkToMini()
        onCloseRequested: root.presenter.close()
    }
}
