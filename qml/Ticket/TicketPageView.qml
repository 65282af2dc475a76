import QtQuick
import QtWebEngine
import Vantile.Design
import Vantile.Ticket

// The ticket page in a transparent web view: loaded once, with the ticket in its query, then
// told of each change of the appearance or of the ticket by the bridge. Web links open in the
// browser; the page never leaves its own folder.
Item {
    id: pageView

    property QtObject ticket
    readonly property alias bridge: bridge

    TicketPageBridge {
        id: bridge
        ticket: pageView.ticket
        dark: Theme.dark
        onScriptRequested: script => view.runJavaScript(script)
        onFeedRequested: script => view.runJavaScript(script, () => bridge.feedRan())
    }

    WebEngineView {
        id: view
        objectName: "ticketWebView"
        anchors.fill: parent
        backgroundColor: "transparent"
        activeFocusOnPress: false
        url: bridge.pageUrl
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        settings.focusOnNavigationEnabled: false
        settings.showScrollBars: false
        settings.pluginsEnabled: false
        settings.errorPageEnabled: false
        settings.navigateOnDropEnabled: false

        onNavigationRequested: request => {
            if (!bridge.allowNavigation(request.url, request.isMainFrame))
                request.reject()
        }
        // Not opened here: web addresses go to the browser, the rest nowhere.
        onNewWindowRequested: request => bridge.newWindowRequested(request.requestedUrl)
        onContextMenuRequested: request => {
            if (!bridge.developerTools)
                request.accepted = true
        }
        // The ticket is drawn at one size.
        onZoomFactorChanged: if (zoomFactor !== 1) zoomFactor = 1
        onLoadingChanged: loadRequest => {
            if (loadRequest.status === WebEngineView.LoadSucceededStatus)
                bridge.loadFinished()
            else if (loadRequest.status === WebEngineView.LoadFailedStatus)
                bridge.loadFailed(loadRequest.errorString)
        }
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => {
            if (level === WebEngineView.ErrorMessageLevel)
                bridge.consoleError(message)
        }
    }
}
