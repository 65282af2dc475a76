import QtQuick

// The credits sheet.
Item {
    signal closed()
}
