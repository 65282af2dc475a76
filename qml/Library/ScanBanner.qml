import QtQuick
import Vantile.Design
import Vantile.Store
import Vantile.Library

// How far a scan or a server load has come, with a button that stops it.
Rectangle {
    id: banner

    readonly property var phase: LibraryViews.store.phase
    readonly property string headline: LibraryViews.scanHeadline

    implicitHeight: row.implicitHeight + 32
    radius: 14
    color: Theme.card

    Row {
        id: row
        x: 16
        y: 16
        width: banner.width - 32
        spacing: 14
        Spinner {
            id: spinner
            objectName: "scanSpinner"
            anchors.verticalCenter: parent.verticalCenter
            running: banner.visible
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - spinner.width - stop.width - 2 * row.spacing
            spacing: 4
            Text {
                objectName: "scanHeadline"
                text: banner.headline
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Text {
                objectName: "scanCurrent"
                visible: (banner.phase.current || "").length > 0
                width: parent.width
                text: banner.phase.current || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.inkSecondary
                elide: Text.ElideMiddle
            }
            Item {
                objectName: "scanProgress"
                visible: banner.phase.kind === Library.Matching && banner.phase.total > 0
                width: 220
                height: 6
                ProgressBar {
                    y: 2
                    width: 220
                    height: 4
                    value: banner.phase.total > 0 ? banner.phase.done / banner.phase.total : 0
                }
            }
        }
        Text {
            id: stop
            objectName: "scanStop"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Stop")
            font: Theme.fontCaption
            color: Theme.inkSecondary
            MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: LibraryViews.store.cancelScan() }
        }
    }
}
