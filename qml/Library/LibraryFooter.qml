import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// The Home page's line of counts: shows, movies, files and bytes (local folders), missing
// episodes, and when the library was last brought up to date.
Item {
    id: footer

    readonly property var totals: LibraryViews.footer

    implicitHeight: row.implicitHeight

    component Stat: Column {
        property string value
        property string label
        property bool warning: false
        spacing: 1
        Text {
            text: value
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: warning ? Theme.warning : Theme.ink
        }
        Text { text: label; font: Theme.fontCaption; color: Theme.inkSecondary }
    }

    Row {
        id: row
        spacing: 18
        Stat { objectName: "statShows"; value: footer.totals.shows || "0"; label: qsTr("Shows") }
        Stat { objectName: "statMovies"; value: footer.totals.movies || "0"; label: qsTr("Movies") }
        Stat { objectName: "statFiles"; visible: footer.totals.local === true; value: footer.totals.files || "0"; label: qsTr("Files") }
        Stat { objectName: "statOnDisk"; visible: footer.totals.local === true; value: footer.totals.onDisk || ""; label: qsTr("On disk") }
        Stat {
            objectName: "statMissing"
            visible: footer.totals.hasMissing === true
            value: footer.totals.missing || "0"
            label: qsTr("Missing episodes")
            warning: true
        }
    }
    Text {
        objectName: "footerUpdated"
        anchors.right: parent.right
        anchors.verticalCenter: row.verticalCenter
        visible: (footer.totals.updated || "").length > 0
        text: qsTr("Updated ") + (footer.totals.updated || "")
        font: Theme.fontCaption
        color: Theme.inkSecondary
    }
}
