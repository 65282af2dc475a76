import QtQuick

// The browse grid page of one filter.
Item {
    property var filter
}
