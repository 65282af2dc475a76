import QtQuick
import QtQuick.Controls.Basic as Controls
import Vantile.Design

// A row of square season buttons in the order given; season 0 is the specials ("SP"). The dark
// highlight marks `selected` and slides to a newly chosen pill (Motion.snappy); a selection that
// is none of the seasons highlights nothing.
Item {
    id: pills

    property var seasons: []
    property int selected: -1

    readonly property int selectedIndex: {
        for (let i = 0; i < seasons.length; ++i)
            if (seasons[i] === selected) return i;
        return -1;
    }

    function label(season) { return season === 0 ? "SP" : String(season); }
    function tooltip(season) { return season === 0 ? "Specials" : "Season " + season; }

    implicitWidth: seasons.length > 0 ? seasons.length * 43 + (seasons.length - 1) * 8 : 0
    implicitHeight: seasons.length > 0 ? 43 : 0

    // The unselected pills' fills, the highlight above them, then the labels.
    Row {
        spacing: 8
        Repeater {
            model: pills.seasons
            Rectangle {
                width: 43
                height: 43
                radius: 12
                color: Theme.surface
                opacity: index === pills.selectedIndex ? 0 : 1
            }
        }
    }

    Rectangle {
        id: highlight
        objectName: "seasonHighlight"
        visible: pills.selectedIndex >= 0
        width: 43
        height: 43
        radius: 12
        color: Theme.ink
        x: Math.max(0, pills.selectedIndex) * 51
        Behavior on x {
            enabled: highlight.visible
            NumberAnimation { duration: Motion.snappy.duration; easing: Motion.snappy.easing }
        }
    }

    Row {
        spacing: 8
        Repeater {
            objectName: "seasonButtons"
            model: pills.seasons
            Controls.AbstractButton {
                id: pill
                objectName: "season" + modelData
                width: 43
                height: 43
                readonly property bool isSelected: modelData === pills.selected
                readonly property string tooltipText: pills.tooltip(modelData)
                contentItem: Text {
                    text: pills.label(modelData)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: pill.isSelected ? Theme.background : Theme.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                background: null
                hoverEnabled: true
                HelpTip { text: pill.tooltipText; delay: 600 }
                onClicked: pills.selected = modelData
                PressableStyle { pressedScale: 0.96 }
            }
        }
    }
}
