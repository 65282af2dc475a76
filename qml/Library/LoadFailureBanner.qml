import QtQuick
import Vantile.Design
import Vantile.Library

// Why loading the Plex library failed, the account token masked, with "Retry".
NoticeBanner {
    property string message
    symbol: "exclamationmark.triangle.fill"
    symbolColor: Theme.warning
    title: qsTr("Couldn't load the library")
    detail: LibraryViews.maskToken(message)
    selectableDetail: true
    buttonText: qsTr("Retry")
    fill: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.1)
    strokeColor: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.25)
    onAct: LibraryViews.retryLoad()
}
