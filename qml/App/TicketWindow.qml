import QtQuick
import QtQuick.Window
import Vantile.Design

// The window "Your Ticket": one instance, opened on request and brought forward when it is
// open already. Its card joins with the ticket's views.
Window {
    objectName: "ticket"
    title: "Your Ticket"
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 520
    height: 340
    color: Theme.background
    visible: false
    // Centred on its screen when it first shows.
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2

    WindowControls {
        window: parent.Window.window
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 6
    }
}
