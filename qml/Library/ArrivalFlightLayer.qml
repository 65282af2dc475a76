import QtQuick

// The full-window overlay that flies a new arrival's poster into the grid.
Item {
}
