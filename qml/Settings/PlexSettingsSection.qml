import QtQuick

// The library source pane: the two sources, Plex sign-in and the server.
Item {
    implicitHeight: 40
}
