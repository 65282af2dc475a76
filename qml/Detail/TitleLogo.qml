import QtQuick
import Vantile.Design
import Vantile.Detail

// A title's logo in place of its name, fitted into maxWidth x maxHeight with its own aspect
// ratio. While it loads it keeps a transparent space 0.6 x maxHeight high; without an address,
// or when the load brings nothing, it shows the title in bold instead. What a load brings fades
// in with Motion.fade; the title shown for a missing address does not fade.
Item {
    id: logo
    objectName: "titleLogo"

    property url url
    property string title
    property real maxHeight: 96
    property real maxWidth: 440

    readonly property int phase: loader.phase

    implicitWidth: phase === TitleLogoItem.Shown ? loader.logoSize.width
                   : phase === TitleLogoItem.Fallback ? Math.min(fallback.implicitWidth, maxWidth) : 0
    implicitHeight: phase === TitleLogoItem.Shown ? loader.logoSize.height
                    : phase === TitleLogoItem.Fallback ? fallback.height : loader.fillerHeight

    // 0 when a load ends, then up to 1 with Motion.fade.
    property real shownOpacity: 1

    TitleLogoItem {
        id: loader
        objectName: "logoImage"
        url: logo.url
        maxWidth: logo.maxWidth
        maxHeight: logo.maxHeight
        anchors.centerIn: parent
        width: logoSize.width
        height: logoSize.height
        visible: phase === TitleLogoItem.Shown
        opacity: logo.shownOpacity
        Accessible.role: Accessible.Graphic
        Accessible.name: logo.title
        onUrlChanged: {
            fade.stop();
            logo.shownOpacity = 1;
        }
        onLoaded: fade.restart()
    }

    NumberAnimation {
        id: fade
        objectName: "logoFade"
        target: logo
        property: "shownOpacity"
        from: 0
        to: 1
        duration: Motion.fade.duration
        easing: Motion.fade.easing
    }

    // Lines at 40 points: above two, the text shrinks to fit the height of two, down to 70 %,
    // and only then is cut short.
    Text {
        id: measure
        visible: false
        width: fallback.width
        text: logo.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: fallback.font
    }

    Text {
        id: fallback
        objectName: "logoFallback"
        readonly property bool shrinks: measure.lineCount > 2
        width: logo.width > 0 ? logo.width : Math.min(implicitWidth, logo.maxWidth)
        height: shrinks ? Math.ceil(2 * measure.height / Math.max(1, measure.lineCount)) : implicitHeight
        visible: logo.phase === TitleLogoItem.Fallback
        opacity: logo.shownOpacity
        text: logo.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        fontSizeMode: shrinks ? Text.Fit : Text.FixedSize
        minimumPixelSize: 28
        font.pixelSize: 40
        font.bold: true
        color: Theme.ink
    }
}
