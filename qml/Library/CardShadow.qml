import QtQuick
import Vantile.Library

// The two-layer drop shadow under a rounded card, from the shared shadow pictures: a tight one
// and a soft one, each from its resting look to its lifted look as `lift` goes from 0 to 1.
Item {
    id: shadow

    property real lift: 0
    property int radius: 12
    property real tightRest: 0.10
    property real tightLifted: 0.16
    property int tightBlurRest: 2
    property int tightBlurLifted: 2
    property real tightY: 1
    property real softRest: 0.09
    property real softLifted: 0.18
    property int softBlurRest: 9
    property int softBlurLifted: 16
    property real softYRest: 4
    property real softYLifted: 7

    anchors.fill: parent

    component Layer: BorderImage {
        property int blur: 2
        readonly property int pad: LibraryViews.shadowPadding(blur)
        source: LibraryViews.shadowSource(shadow.radius, blur)
        width: shadow.width + 2 * pad
        height: shadow.height + 2 * pad
        x: -pad
        border { left: pad + shadow.radius; right: pad + shadow.radius; top: pad + shadow.radius; bottom: pad + shadow.radius }
        horizontalTileMode: BorderImage.Stretch
        verticalTileMode: BorderImage.Stretch
        cache: true
        asynchronous: false
    }

    // The tight shadow changes its blur only when told to: then the lifted blur fades in over it.
    readonly property bool tightBlurs: tightBlurLifted !== tightBlurRest
    Layer {
        blur: shadow.tightBlurRest
        y: shadow.tightY - pad
        opacity: shadow.tightBlurs ? shadow.tightRest * (1 - shadow.lift)
                                   : shadow.tightRest + (shadow.tightLifted - shadow.tightRest) * shadow.lift
        visible: opacity > 0.001
    }
    Loader {
        active: shadow.tightBlurs && shadow.lift > 0
        sourceComponent: Layer {
            blur: shadow.tightBlurLifted
            y: shadow.tightY - pad
            opacity: shadow.tightLifted * shadow.lift
            visible: opacity > 0.001
        }
    }
    Layer {
        blur: shadow.softBlurRest
        y: shadow.softYRest - pad
        opacity: shadow.softRest * (1 - shadow.lift)
        visible: opacity > 0.001
    }
    // The lifted layer is made only while the card lifts.
    Loader {
        active: shadow.lift > 0
        sourceComponent: Layer {
            blur: shadow.softBlurLifted
            y: shadow.softYRest + (shadow.softYLifted - shadow.softYRest) * shadow.lift - pad
            opacity: shadow.softLifted * shadow.lift
            visible: opacity > 0.001
        }
    }
}
