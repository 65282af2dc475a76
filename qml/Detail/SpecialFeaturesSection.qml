import QtQuick
import Vantile.Design

// Stand-in until the section is built: takes its place in the page and draws nothing.
Item {
    required property Item page
    width: parent ? parent.width : 0
    implicitHeight: 0
}
