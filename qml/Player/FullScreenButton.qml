import QtQuick
import Vantile.Design

// Full screen on and off. `fullScreen` is bound to the window's actual state, so the symbol is
// right however full screen was entered or left.
RoundButton {
    id: button
    property bool fullScreen
    signal toggled()

    width: 36
    height: 36
    radius: 18
    symbol: fullScreen ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
    onClicked: button.toggled()
}
