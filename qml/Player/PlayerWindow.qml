import QtQuick
import QtQuick.Window
import Vantile.Design
import Vantile.Player

// The player window of one presentation: the video, and over it the loading overlay, the
// transport bar, the up-next card, the film suggestions and the chrome. It has no title bar of
// the window manager's: dragging its background moves it, its edges resize it, and the chrome
// holds its close button.
Window {
    id: root

    required property PlaybackController controller
    required property PlayerWindowController presenter
    required property PlayerPresentation presentation
    property string titleText
    property string subtitleText
    property QtObject store

    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1280
    height: 720
    color: "black"

    VideoSurface {
        id: video
        objectName: "videoSurface"
        anchors.fill: parent
        controller: root.controller
    }

    // The background: a drag that starts where the overlays leave the window free moves it.
    // The window manager takes the pointer over for the move, so it starts once per press; a
    // drag the window manager is already running (a resize at an edge) never turns into one.
    MouseArea {
        id: background
        objectName: "windowBackground"
        anchors.fill: parent
        enabled: root.visibility !== Window.FullScreen
        property point pressedAt
        property bool armed: false
        onPressed: mouse => {
            pressedAt = Qt.point(mouse.x, mouse.y)
            armed = true
        }
        onPositionChanged: mouse => {
            const distance = Application.styleHints.startDragDistance
            if (!armed || (Math.abs(mouse.x - pressedAt.x) < distance && Math.abs(mouse.y - pressedAt.y) < distance))
                return
            armed = false
            root.startSystemMove()
        }
        onReleased: armed = false
        onCanceled: armed = false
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
        presentation: root.presentation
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
        presentation: root.presentation
        titleText: root.titleText
        subtitleText: root.subtitleText
        onKeepBrowsing: root.presenter.shrinkToMini()
        onCloseRequested: root.presenter.close()
    }

    WindowEdges {
        anchors.fill: parent
        window: root
    }
}
