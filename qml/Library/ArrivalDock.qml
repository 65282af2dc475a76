import QtQuick

// The new-arrivals box docked over the bottom of the library pages; it decides itself whether
// it shows.
Item {
}
