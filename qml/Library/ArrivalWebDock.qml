import QtQuick
import QtWebEngine
import QtWebChannel
import Vantile.Library

// The arrivals page in a transparent web view over the grid: it takes clicks only on the box
// the page reports, feeds the page its queue, name and Reduce Motion, and hands the page's
// messages to ArrivalController.
Item {
    id: dock

    property var items: []
    property string name
    property bool reduceMotion: false
    property alias bridge: bridge

    // Points outside the page's box fall through to what lies beneath.
    containmentMask: bridge
    clip: true

    ArrivalPageBridge {
        id: bridge
        items: dock.items
        name: dock.name
        reduceMotion: dock.reduceMotion
        onScriptRequested: script => view.runJavaScript(script, () => bridge.feedRan())
    }

    WebChannel {
        id: channel
        Component.onCompleted: registerObjects({ "arrival": bridge.endpoint })
    }

    WebEngineView {
        id: view
        objectName: "arrivalWebView"
        anchors.fill: parent
        backgroundColor: "transparent"
        webChannel: channel
        webChannelWorld: WebEngineScript.ApplicationWorld
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        settings.focusOnNavigationEnabled: false
        settings.showScrollBars: false
        settings.pluginsEnabled: false
        settings.errorPageEnabled: false
        settings.navigateOnDropEnabled: false

        Component.onCompleted: {
            let script = WebEngine.script()
            script.name = "arrival-channel"
            script.sourceCode = bridge.channelScript
            script.injectionPoint = WebEngineScript.DocumentCreation
            script.worldId = WebEngineScript.ApplicationWorld
            script.runsOnSubFrames = false
            userScripts.insert(script)
            if (bridge.available)
                url = bridge.pageUrl
        }

        onNavigationRequested: request => {
            if (!bridge.allowsNavigation(request.url))
                request.reject()
        }
        onNewWindowRequested: request => {}
        onContextMenuRequested: request => {
            if (!bridge.developerTools)
                request.accepted = true
        }
        onLoadingChanged: loadRequest => {
            if (loadRequest.status === WebEngineView.LoadSucceededStatus) {
                bridge.loadSucceeded()
            } else if (loadRequest.status === WebEngineView.LoadFailedStatus) {
                bridge.loadFailed(loadRequest.errorString)
            }
        }
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => {
            if (level === WebEngineView.ErrorMessageLevel)
                bridge.consoleError(message)
        }
    }
}
