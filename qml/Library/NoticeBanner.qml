import QtQuick
import Vantile.Design
import Vantile.Store

// The frame the load-failure and offline banners share: an icon, a title over a detail that
// wraps, a button and a plain "Settings" link, on a tinted rounded rectangle.
Rectangle {
    id: notice

    property string symbol
    property color symbolColor: Theme.inkSecondary
    property string title
    property string detail
    property bool selectableDetail: false
    property string buttonText
    property color fill
    property color strokeColor
    signal act()

    implicitHeight: Math.max(texts.implicitHeight, button.height) + 32
    radius: 14
    color: fill
    border.width: 1
    border.color: strokeColor

    Text {
        id: icon
        x: 16
        y: 16
        text: Icons.glyph(notice.symbol)
        font.family: Icons.family
        font.pixelSize: 16
        color: notice.symbolColor
    }
    Column {
        id: texts
        x: icon.x + icon.width + 12
        y: 16
        width: notice.width - x - 16 - button.width - 12 - settings.width - 12
        spacing: 4
        Text {
            objectName: "noticeTitle"
            text: notice.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        TextEdit {
            objectName: "noticeDetail"
            width: parent.width
            text: notice.detail
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: notice.selectableDetail
            wrapMode: TextEdit.Wrap
            font: Theme.fontBody
            color: Theme.inkSecondary
        }
    }
    Rectangle {
        id: button
        objectName: "noticeButton"
        anchors.right: settings.left
        anchors.rightMargin: 12
        y: 12
        width: buttonLabel.implicitWidth + 24
        height: buttonLabel.implicitHeight + 12
        radius: height / 2
        color: Theme.ink
        scale: buttonArea.pressed && !Motion.reduceMotion ? 0.96 : 1
        opacity: buttonArea.pressed ? 0.86 : 1
        Text {
            id: buttonLabel
            anchors.centerIn: parent
            text: notice.buttonText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.background
        }
        MouseArea { id: buttonArea; anchors.fill: parent; onClicked: notice.act() }
    }
    Text {
        id: settings
        objectName: "noticeSettings"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: button.verticalCenter
        text: qsTr("Settings")
        font: Theme.fontCaption
        color: Theme.inkSecondary
        MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: LibraryViews.store.showingSettings = true }
    }
}
