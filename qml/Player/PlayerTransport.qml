import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Vantile.Design
import Vantile.Player

// The bottom control bar: scrub slider, clock, play button and the pill of volume, audio,
// subtitles, crop and full screen. It fades 3 s after the last activity while playing, unless
// the pointer rests near the bottom of the window.
Item {
    id: transport
    objectName: "transport"

    required property PlaybackController controller
    required property PlayerWindowController presenter
    property alias transportState: transportState
    property var lit: null

    TransportState {
        id: transportState
        controller: transport.controller
        presenter: transport.presenter
        window: transport.Window.window
    }
    Component.onCompleted: transportState.start()

    // Every pointer movement in the window wakes the bar; a resting pointer does not.
    MouseMoveMonitor {
        onMoved: position => transportState.pointerMoved(position.y, transport.Window.height)
    }

    opacity: transportState.visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
    layer.enabled: blurRadius > 0
    layer.effect: FastBlur { radius: transport.blurRadius * 2 }
    property real blurRadius: transportState.visible ? 0 : 9
    Behavior on blurRadius { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: barColumn.implicitHeight + 60

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.72) }
            }
        }

        Column {
            id: barColumn
            x: 26
            y: 40
            width: parent.width - 52
            spacing: 8

            Slider {
                id: slider
                objectName: "scrubSlider"
                width: parent.width
                focusPolicy: Qt.NoFocus
                from: 0
                to: transportState.sliderMaximum
                value: transportState.sliderValue
                onMoved: transportState.moveSlider(value)
                onPressedChanged: {
                    if (pressed) transportState.moveSlider(value)
                    transportState.setScrubbing(pressed)
                }
                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    implicitHeight: 4
                    width: slider.availableWidth
                    height: 4
                    radius: 2
                    color: Qt.rgba(1, 1, 1, 0.25)
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: "white"
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    implicitWidth: 14
                    implicitHeight: 14
                    radius: 7
                    color: "white"
                }
            }

            Item {
                width: parent.width
                height: elapsed.implicitHeight
                Text {
                    id: elapsed
                    objectName: "elapsedText"
                    text: transportState.elapsedText
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: 11
                    font.family: "monospace"
                }
                Text {
                    objectName: "totalText"
                    anchors.right: parent.right
                    text: transportState.totalText
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 11
                    font.family: "monospace"
                }
            }

            Item {
                width: parent.width
                height: 46
                AbstractButton {
                    id: playButton
                    objectName: "playButton"
                    y: 2
                    width: 40
                    height: 40
                    focusPolicy: Qt.NoFocus
                    onClicked: transportState.toggle()
                    background: Rectangle { radius: 20; color: Qt.rgba(1, 1, 1, 0.16) }
                    contentItem: Text {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: Icons.family
                        font.pixelSize: 22
                        color: "white"
                        text: Icons.glyph(transportState.playing ? "pause.fill" : "play.fill")
                    }
                }

                Rectangle {
                    id: pill
                    objectName: "controlPill"
                    anchors.right: parent.right
                    y: 2
                    width: 5 * 46 + 4 * 2 + 2 * 8
                    height: 44
                    radius: 22
                    color: Qt.rgba(1, 1, 1, 0.10)
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: pill.width; height: pill.height; radius: 22 }
                    }

                    Item {
                        id: limelight
                        visible: transport.lit !== null
                        x: (transport.lit === null ? 0 : transport.lit) * 48 + 8
                        width: 46
                        height: 44
                        LightCone { anchors.horizontalCenter: parent.horizontalCenter }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 24
                            height: 4
                            radius: 2
                            color: "white"
                        }
                    }

                    Row {
                        x: 8
                        spacing: 2
                        Repeater {
                            model: 5
                            delegate: Item {
                                id: slot
                                required property int index
                                objectName: index === 4 ? "fullScreenButton" : "slot" + index
                                signal clicked()
                                width: 46
                                height: 44
                                readonly property string symbol: {
                                    const c = transport.controller
                                    switch (slot.index) {
                                    case 0: return c && c.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
                                    case 1: return "slider.vertical.3"
                                    case 2: return c && c.subtitlesOn ? "captions.bubble.fill" : "captions.bubble"
                                    case 3: return c && c.crop === PlaybackController.Fit ? "aspectratio" : "aspectratio.fill"
                                    default: return transportState.fullScreen ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
                                    }
                                }
                                onClicked: {
                                    switch (slot.index) {
                                    case 0: volumePopup.opened ? volumePopup.close() : volumePopup.open(); transportState.wake(); break
                                    case 1: audioMenu.popup(slot, 0, -audioMenu.implicitHeight); break
                                    case 2: subtitleMenu.popup(slot, 0, -subtitleMenu.implicitHeight); break
                                    case 3: cropMenu.popup(slot, 0, -cropMenu.implicitHeight); break
                                    default: transportState.fullScreenButton()
                                    }
                                }
                                HoverHandler {
                                    onHoveredChanged: {
                                        if (hovered) transport.lit = slot.index
                                        else if (transport.lit === slot.index) transport.lit = null
                                    }
                                }
                                TransportIcon {
                                    index: slot.index
                                    lit: transport.lit
                                    symbol: slot.symbol
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: slot.clicked()
                                }
                                HelpTip {
                                    delay: 600
                                    text: {
                                        const c = transport.controller
                                        switch (slot.index) {
                                        case 0: return c && c.muted ? "Muted — click for volume" : "Volume"
                                        case 1: return "Audio track"
                                        case 2: return "Subtitles"
                                        case 3: return "Crop and aspect (C)"
                                        default: return "Full screen (F)"
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Popup {
                    id: volumePopup
                    objectName: "volumePopup"
                    x: pill.x + 8 + 23 - width / 2
                    y: pill.y - height - 8
                    padding: 0
                    background: Rectangle { radius: 10; color: Qt.rgba(0.12, 0.12, 0.13, 0.96) }
                    contentItem: Row {
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: 10
                        bottomPadding: 10
                        spacing: 10
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: Icons.family
                            font.pixelSize: 14
                            color: "white"
                            text: Icons.glyph(transport.controller && transport.controller.muted ? "speaker.slash.fill" : "speaker.fill")
                            MouseArea {
                                anchors.fill: parent
                                onClicked: transport.controller.toggleMute()
                            }
                            HelpTip { text: "Mute (M)" }
                        }
                        Slider {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 130
                            focusPolicy: Qt.NoFocus
                            from: 0
                            to: 150
                            value: transport.controller ? transport.controller.volume : 100
                            onMoved: if (transport.controller) transport.controller.volume = value
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: Icons.family
                            font.pixelSize: 13
                            color: "white"
                            text: Icons.glyph("speaker.wave.3.fill")
                        }
                    }
                }
            }
        }
    }

    TransportMenu {
        id: audioMenu
        emptyText: "No audio tracks"
        onAboutToShow: entries = transport.controller ? transport.controller.trackList("audio") : []
        onChosen: id => transport.controller.selectAudioTrack(id)
    }
    TransportMenu {
        id: subtitleMenu
        leading: "Off"
        onAboutToShow: entries = transport.controller ? transport.controller.trackList("sub") : []
        onChosen: id => transport.controller.selectSubtitle(id)
    }
    TransportMenu {
        id: cropMenu
        onAboutToShow: {
            const list = []
            const labels = PlayerTexts.cropLabels()
            for (let mode = 0; mode < labels.length; ++mode)
                list.push({ id: String(mode), name: labels[mode],
                            selected: transport.controller && transport.controller.crop === mode })
            entries = list
        }
        onChosen: id => { transport.controller.crop = Number(id) }
    }
}
