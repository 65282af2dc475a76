import QtQuick
import Vantile.Design

// The loading sweep of a placeholder: laid over its host (anchors.fill: parent), a light band
// 0.6 of the host's width travels from outside its left edge to outside its right every
// Motion.loop, added to the colours beneath. Nothing shows while motion is damped. It takes no
// input and does not clip: the band passes beyond the host's edges, and hosts clip.
Item {
    id: shimmer

    // -1 ... 1.2; the band's left edge sits at phase x width x 1.6.
    property real phase: -1

    ShimmerBand {
        objectName: "shimmerBand"
        visible: !Motion.damped
        x: shimmer.phase * shimmer.width * 1.6
        width: shimmer.width * 0.6
        height: shimmer.height
    }

    NumberAnimation on phase {
        id: sweep
        objectName: "shimmerSweep"
        running: !Motion.damped
        from: -1
        to: 1.2
        duration: Motion.loop.duration
        easing: Motion.loop.easing
        loops: Motion.loop.repeatsForever ? Animation.Infinite : 1
    }
}
