import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design

// The capsule search field: a magnifier, the text field and, while there is text, a clear
// button, on a glass capsule 50 points high and at most 630 wide. Focused, it shows a border
// and grows a little (not with Reduce Motion); Ctrl+F or a click anywhere on it focuses it, and
// Return calls submitted() (also with no text). The caller owns `text`.
Item {
    id: field

    property alias text: input.text
    property string placeholder
    // Whether Ctrl+F focuses this field (one field of a window takes the key).
    property bool findShortcut: true
    signal submitted()

    readonly property bool focused: input.activeFocus
    readonly property bool hasText: input.text.length > 0

    implicitWidth: 630
    implicitHeight: 50
    width: parent ? Math.min(630, parent.width) : 630
    height: 50

    // Takes the focus, as Ctrl+F does.
    function focusField() { input.forceActiveFocus(); }

    Item {
        id: capsule
        objectName: "searchCapsule"
        anchors.fill: parent
        scale: field.focused && !Motion.reduceMotion ? 1.012 : 1
        Behavior on scale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }

        GlassCapsule { anchors.fill: parent }

        MouseArea {
            anchors.fill: parent
            onPressed: mouse => {
                input.forceActiveFocus();
                mouse.accepted = false;
            }
        }

        Text {
            id: magnifier
            objectName: "searchIcon"
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph("magnifyingglass")
            font.family: Icons.family
            font.pixelSize: 16
            color: Theme.inkSecondary
            scale: field.focused ? 1.1 : 1
            Behavior on scale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
        }

        Controls.TextField {
            id: input
            objectName: "searchInput"
            anchors.left: magnifier.right
            anchors.leftMargin: 10
            anchors.right: clear.visible ? clear.left : parent.right
            anchors.rightMargin: clear.visible ? 10 : 22
            anchors.verticalCenter: parent.verticalCenter
            background: null
            padding: 0
            placeholderText: field.placeholder
            placeholderTextColor: Theme.inkSecondary
            color: Theme.ink
            font.pixelSize: 15
            selectByMouse: true
            onAccepted: field.submitted()
        }

        Text {
            id: clear
            objectName: "clearButton"
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph("xmark.circle.fill")
            font.family: Icons.family
            font.pixelSize: 15
            color: Theme.inkSecondary
            // In and out with a scale from nothing and a fade.
            visible: opacity > 0
            opacity: field.hasText ? 1 : 0
            scale: field.hasText ? 1 : 0.00001
            Behavior on opacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            Behavior on scale { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                enabled: field.hasText
                onClicked: input.clear()
            }
        }

        Rectangle {
            objectName: "focusBorder"
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 1.5
            border.color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, borderOpacity)
            property real borderOpacity: field.focused ? 0.22 : 0
            Behavior on borderOpacity { NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing } }
        }
    }

    Shortcut {
        sequence: field.findShortcut ? "Ctrl+F" : ""
        onActivated: input.forceActiveFocus()
    }
}
