import QtQuick

// The settings window.
Item {
}
