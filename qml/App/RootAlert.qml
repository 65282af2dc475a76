import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design

// An alert of the main window: a title, a message and its buttons, in order (the first is the
// cancelling one and closes on Escape). Each button calls its action, then the alert closes (so
// an action still sees what the alert was shown for).
Dialog {
    id: alert

    property string message
    // [{ text: "OK", action: function() {} }, ...]
    property var buttons: []

    modal: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    closePolicy: Popup.CloseOnEscape
    width: 420
    padding: 22
    topPadding: 20

    background: GlassPanel { cornerRadius: 14 }

    header: Text {
        text: alert.title
        padding: 22
        bottomPadding: 0
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.ink
        wrapMode: Text.WordWrap
    }

    contentItem: Text {
        text: alert.message
        font: Theme.fontBody
        color: Theme.inkSecondary
        wrapMode: Text.WordWrap
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 10
        padding: 18
        Repeater {
            model: alert.buttons.slice().reverse()
            delegate: Button {
                required property var modelData
                objectName: "alertButton:" + modelData.text
                text: modelData.text
                onClicked: {
                    // The action may change the buttons, this one with them.
                    const shown = alert;
                    if (modelData.action) modelData.action();
                    shown.close();
                }
            }
        }
    }
}
