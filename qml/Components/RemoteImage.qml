import QtQuick
import Vantile.Design

// One artwork picture named by an address. While it loads: the surface colour with a moving
// shimmer; when there is none: the surface colour with the film symbol; once loaded it fades in
// (Motion.smooth, or Motion.fade with Reduce Motion). A picture already in memory shows in the
// first frame, with no placeholder and no fade.
//
// Fit shows the whole picture; fill covers the frame, framed around `focal` (the fraction of
// the picture's height, from its top, brought to the middle of the uncovered band), enlarged by
// `zoom`, leaving `hiddenTop` points at the top that other content covers. It does not clip.
Item {
    id: view

    property url url
    property int contentMode: RemoteImageItem.Fill
    property real focal: 0.5
    property real zoom: 1
    property real hiddenTop: 0

    readonly property bool hasImage: picture.hasImage
    readonly property bool failed: picture.failed

    Rectangle {
        id: placeholder
        objectName: "placeholder"
        anchors.fill: parent
        color: Theme.surface
        // Gives way to an arriving picture as it fades in.
        visible: !picture.hasImage || picture.opacity < 1
        opacity: picture.hasImage ? 1 - picture.opacity : 1

        Text {
            objectName: "filmSymbol"
            anchors.centerIn: parent
            visible: picture.failed
            text: Icons.glyph("film")
            font.family: Icons.family
            font.pixelSize: 22
            font.weight: Font.Light
            color: Theme.inkSecondary
            opacity: 0.5
        }

        // A fresh shimmer each time a load is awaited.
        Loader {
            objectName: "shimmerLoader"
            anchors.fill: parent
            active: !picture.failed && !picture.hasImage
            sourceComponent: Shimmer {}
        }
    }

    RemoteImageItem {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        url: view.url
        contentMode: view.contentMode
        focal: view.focal
        zoom: view.zoom
        hiddenTop: view.hiddenTop
        onArrived: arrival.restart()
    }

    NumberAnimation {
        id: arrival
        objectName: "arrival"
        target: picture
        property: "opacity"
        from: 0
        to: 1
        duration: Motion.reduceMotion ? Motion.fade.duration : Motion.smooth.duration
        easing: Motion.reduceMotion ? Motion.fade.easing : Motion.smooth.easing
    }
}
