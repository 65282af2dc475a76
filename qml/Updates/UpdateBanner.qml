import QtQuick
import QtQuick.Controls.Basic
import Vantile.Design
import Vantile.Search
import Vantile.App

// The Home page's update notice, first in the page's column: the offer of a new release (Skip,
// Update), the download's progress, the installing notice, and the downloaded archive the
// application could not install itself (Show in Folder, Done). Nothing at all, taking no space,
// in every other state. The offer comes in from the top edge and goes back up with a fade; the
// others cross-fade. `gapBelow` is the column's spacing, which the banner takes along while shown.
Item {
    id: banner
    objectName: "updateBanner"

    property real gapBelow: 0
    readonly property alias notices: notices
    // The card shown now (null: none); cards on their way out are not counted.
    property Item card: null
    property int leaving: 0
    readonly property bool moves: !Motion.damped
    // Set while a change of height is to be animated.
    property bool resizing: false

    implicitHeight: card ? card.implicitHeight + gapBelow : 0
    visible: card !== null || leaving > 0

    Behavior on implicitHeight {
        enabled: banner.resizing
        NumberAnimation {
            duration: Motion.smooth.duration
            easing: Motion.smooth.easing
            onRunningChanged: if (!running) banner.resizing = false
        }
    }

    UpdateNoticeState {
        id: notices
        updater: Shell.updater
        onContentChanged: if (banner.ready) banner.sync(notices.animated)
    }

    function componentFor(kind) {
        switch (kind) {
        case UpdateNoticeState.BannerOffer: return offerCard;
        case UpdateNoticeState.BannerProgress: return progressCard;
        case UpdateNoticeState.BannerInstalling: return installingCard;
        case UpdateNoticeState.BannerDownloaded: return downloadedCard;
        default: return null;
        }
    }

    function sync(animated) {
        const kind = notices.banner;
        if (card && card.kind === kind) return;
        resizing = animated && moves;
        if (card) card.leave(animated);
        card = null;
        const component = componentFor(kind);
        if (!component) return;
        card = component.createObject(banner, { kind: kind });
        card.enter(animated);
    }

    // What shows when the view is made shows at once.
    property bool ready: false
    Component.onCompleted: {
        sync(false);
        ready = true;
    }

    // The card of every banner: a row of items 14 apart, padded 18, on a rounded card with a faint
    // inner border. `slides` (the offer): it comes from and goes to the top edge as it fades.
    component Card: Rectangle {
        id: cardItem
        property int kind
        property bool slides: false
        property bool going: false
        property real shift: 0
        default property alias items: row.data
        readonly property real innerWidth: width - 36
        property int rowAlignment: Qt.AlignVCenter

        width: banner.width
        implicitHeight: row.implicitHeight + 36
        height: implicitHeight
        y: shift
        opacity: 0
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: Qt.rgba(Theme.stroke.r, Theme.stroke.g, Theme.stroke.b, 0.18)

        function enter(animated) {
            if (!animated) {
                opacity = 1;
                return;
            }
            enterShift.from = slides && banner.moves ? -height : 0;
            entering.start();
        }
        function leave(animated) {
            going = true;
            frozen();
            banner.leaving += 1;
            if (!animated) {
                finish();
                return;
            }
            leaveShift.to = slides && banner.moves ? -height : 0;
            leaving.start();
        }
        function finish() {
            banner.leaving -= 1;
            destroy();
        }
        // Said when it starts to leave: the card keeps what it shows from then on.
        signal frozen()

        ParallelAnimation {
            id: entering
            NumberAnimation {
                target: cardItem; property: "opacity"; from: 0; to: 1
                duration: cardItem.slides ? Motion.smooth.duration : Motion.fade.duration
                easing: cardItem.slides ? Motion.smooth.easing : Motion.fade.easing
            }
            NumberAnimation {
                id: enterShift
                target: cardItem; property: "shift"; to: 0
                duration: Motion.smooth.duration; easing: Motion.smooth.easing
            }
        }
        SequentialAnimation {
            id: leaving
            ParallelAnimation {
                NumberAnimation {
                    target: cardItem; property: "opacity"; to: 0
                    duration: cardItem.slides ? Motion.smooth.duration : Motion.fade.duration
                    easing: cardItem.slides ? Motion.smooth.easing : Motion.fade.easing
                }
                NumberAnimation {
                    id: leaveShift
                    target: cardItem; property: "shift"
                    duration: Motion.smooth.duration; easing: Motion.smooth.easing
                }
            }
            ScriptAction { script: cardItem.finish() }
        }

        Row {
            id: row
            x: 18
            y: 18
            width: cardItem.innerWidth
            spacing: 14
        }
    }

    // A plain text button in the caption style.
    component TextButton: AbstractButton {
        id: textButton
        property string label
        hoverEnabled: true
        implicitWidth: labelText.implicitWidth
        implicitHeight: labelText.implicitHeight
        background: null
        contentItem: Text {
            id: labelText
            text: textButton.label
            textFormat: Text.PlainText
            font: Theme.fontCaption
            color: Theme.inkSecondary
            opacity: textButton.pressed ? 0.6 : 1
        }
    }

    Component {
        id: offerCard
        Card {
            id: offer
            objectName: "bannerOffer"
            slides: true
            property string symbol: notices.bannerSymbol
            property string title: notices.bannerTitle
            property string detail: notices.bannerDetail
            property string notes: notices.bannerNotes
            onFrozen: {
                symbol = symbol;
                title = title;
                detail = detail;
                notes = notes;
            }

            Text {
                id: offerSymbol
                objectName: "bannerSymbol"
                text: Icons.glyph(offer.symbol)
                font.family: Icons.family
                font.pixelSize: 23
                color: Theme.ink
            }
            Column {
                id: offerTexts
                width: offer.innerWidth - offerSymbol.width - offerButtons.width - 2 * 14
                spacing: 5
                Row {
                    spacing: 8
                    Text {
                        objectName: "bannerTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: offer.title
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.ink
                    }
                    Text {
                        objectName: "bannerDetail"
                        anchors.verticalCenter: parent.verticalCenter
                        text: offer.detail
                        textFormat: Text.PlainText
                        font: Theme.fontCaption
                        color: Theme.inkSecondary
                    }
                }
                Text {
                    objectName: "bannerNotes"
                    visible: offer.notes.length > 0
                    width: parent.width
                    text: offer.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.fontBody
                    color: Theme.inkSecondary
                }
            }
            Row {
                id: offerButtons
                spacing: 9
                TextButton {
                    objectName: "skipButton"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Skip"
                    enabled: !offer.going
                    onClicked: notices.updater.skipOffered()
                }
                AbstractButton {
                    id: updateButton
                    objectName: "updateButton"
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !offer.going
                    hoverEnabled: true
                    implicitWidth: updateLabel.implicitWidth + 36
                    implicitHeight: updateLabel.implicitHeight + 18
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.ink
                    }
                    contentItem: Item {
                        Text {
                            id: updateLabel
                            anchors.centerIn: parent
                            text: "Update"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.background
                        }
                    }
                    onClicked: notices.updater.downloadOffered()
                    PressableStyle { pressedScale: 0.96 }
                }
            }
        }
    }

    Component {
        id: progressCard
        Card {
            id: progress
            objectName: "bannerProgress"
            property string lead: notices.progressLead
            property string number: notices.progressNumber
            property real fraction: notices.fraction
            onFrozen: {
                lead = lead;
                number = number;
                fraction = fraction;
            }

            Item {
                width: 160
                height: progressLine.height
                ProgressBar {
                    objectName: "bannerProgressBar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 160
                    height: 6
                    value: progress.fraction
                }
            }
            Row {
                id: progressLine
                objectName: "bannerProgressText"
                readonly property string text: progress.number.length > 0
                                               ? progress.lead + " " + progress.number + "%" : progress.lead
                Text {
                    text: progress.number.length > 0 ? progress.lead + " " : progress.lead
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.ink
                }
                RollingCount {
                    objectName: "bannerPercentage"
                    visible: progress.number.length > 0
                    text: progress.number
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.ink
                }
                Text {
                    visible: progress.number.length > 0
                    text: "%"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.ink
                }
            }
        }
    }

    Component {
        id: installingCard
        Card {
            id: installing
            objectName: "bannerInstalling"
            property string title: notices.bannerTitle
            property string detail: notices.bannerDetail
            onFrozen: {
                title = title;
                detail = detail;
            }

            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                running: installing.visible
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    objectName: "bannerTitle"
                    text: installing.title
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.ink
                }
                Text {
                    objectName: "bannerDetail"
                    text: installing.detail
                    textFormat: Text.PlainText
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
            }
        }
    }

    Component {
        id: downloadedCard
        Card {
            id: downloaded
            objectName: "bannerDownloaded"
            property string symbol: notices.bannerSymbol
            property string title: notices.bannerTitle
            property string detail: notices.bannerDetail
            onFrozen: {
                symbol = symbol;
                title = title;
                detail = detail;
            }

            Text {
                id: doneSymbol
                objectName: "bannerSymbol"
                anchors.verticalCenter: parent.verticalCenter
                text: Icons.glyph(downloaded.symbol)
                font.family: Icons.family
                font.pixelSize: 21
                color: Theme.ink
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: downloaded.innerWidth - doneSymbol.width - showButton.width - doneButton.width - 3 * 14
                spacing: 3
                Text {
                    objectName: "bannerTitle"
                    text: downloaded.title
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Text {
                    objectName: "bannerDetail"
                    width: parent.width
                    text: downloaded.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.fontCaption
                    color: Theme.inkSecondary
                }
            }
            TextButton {
                id: showButton
                objectName: "showInFolderButton"
                anchors.verticalCenter: parent.verticalCenter
                label: "Show in Folder"
                enabled: !downloaded.going
                onClicked: notices.showInFolder()
            }
            TextButton {
                id: doneButton
                objectName: "doneButton"
                anchors.verticalCenter: parent.verticalCenter
                label: "Done"
                enabled: !downloaded.going
                onClicked: notices.updater.dismiss()
            }
        }
    }
}
