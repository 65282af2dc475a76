import QtQuick
import QtQuick.Window
import Vantile.Design
import Vantile.App
import Vantile.Ticket

// The window "Your Ticket": one instance, made with the main window and filled the first time
// it is asked for; asked again, it comes forward. Every showing marks the ticket welcomed and
// fetches it from the service; closing the window stops that fetch.
Window {
    id: window
    objectName: "ticket"
    title: "Your Ticket"
    color: Theme.background
    visible: false

    // The content is made on the first request, which starts the web engine.
    property bool made: false
    property int refresh: -1
    readonly property Item view: content.item

    readonly property int contentHeight: content.item ? Math.ceil(content.item.implicitHeight) : 600
    width: 580
    height: contentHeight
    minimumWidth: 580
    maximumWidth: 580
    minimumHeight: contentHeight
    maximumHeight: contentHeight

    // Centred on its screen when it first shows.
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2

    function present() {
        made = true;
        if (!visible) show();
        raise();
        requestActivate();
    }

    onVisibleChanged: {
        if (visible) {
            TicketViews.markWelcomed();
            if (Shell.ticket) refresh = Shell.ticket.startRefresh();
        } else if (refresh >= 0) {
            if (Shell.ticket) Shell.ticket.cancelRefresh(refresh);
            refresh = -1;
        }
    }

    Loader {
        id: content
        active: window.made
        width: 580
        sourceComponent: TicketWindowView {
            ticket: Shell.ticket
            onDone: window.close()
        }
    }
}
