import QtQuick
import Vantile.Design

// The title row above a section: the title, a count badge when `count` is a number, and at the
// trailing end a text button when `action` is a function.
Item {
    id: header

    property string title
    property var count: undefined
    property var action: null
    property string actionLabel: "See all"

    readonly property bool hasCount: typeof count === "number"
    readonly property bool hasAction: typeof action === "function"

    implicitHeight: Math.max(titleText.implicitHeight, badge.visible ? badge.height : 0)

    Text {
        id: titleText
        objectName: "sectionTitle"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: Theme.ink
        font: Theme.fontSection
    }

    Rectangle {
        id: badge
        objectName: "countBadge"
        visible: header.hasCount
        anchors.left: titleText.right
        anchors.leftMargin: 10
        anchors.baseline: titleText.baseline
        baselineOffset: countText.y + countText.baselineOffset
        width: countText.implicitWidth + 14
        height: countText.implicitHeight + 4
        radius: height / 2
        color: Theme.surface
        Text {
            id: countText
            objectName: "countText"
            x: 7
            y: 2
            text: header.hasCount ? String(header.count) : ""
            color: Theme.inkSecondary
            font: Theme.fontCaption
        }
    }

    Text {
        id: actionText
        objectName: "sectionAction"
        visible: header.hasAction
        anchors.right: parent.right
        anchors.baseline: titleText.baseline
        text: header.actionLabel
        color: Theme.inkSecondary
        font: Theme.fontCaption
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: if (header.hasAction) header.action()
        }
    }
}
