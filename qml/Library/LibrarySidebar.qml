import QtQuick

// The library sidebar panel.
Item {
    implicitWidth: 236
}
