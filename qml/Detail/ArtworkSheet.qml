import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantile.Design

// Stand-in for the artwork sheet of a title: a modal sheet over the main window with the title's name,
// shown while the page's showingArtwork is true; closing it clears that flag.
Dialog {
    id: sheet
    objectName: "artworkSheet"

    required property Item page

    parent: T.Overlay.overlay
    modal: true
    visible: page.showingArtwork
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    closePolicy: Popup.CloseOnEscape
    width: 460
    padding: 22
    title: page.title

    background: GlassPanel { cornerRadius: 18 }

    header: Text {
        objectName: "sheetTitle"
        text: sheet.title
        padding: 22
        bottomPadding: 0
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: Theme.ink
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        standardButtons: Dialog.Close
        padding: 18
        background: null
    }

    onClosed: page.showingArtwork = false
}
