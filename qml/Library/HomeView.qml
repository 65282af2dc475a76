import QtQuick

// The Home page.
Item {
}
