import QtQuick
import Vantile.Design
import Vantile.Detail

// Up to eight cast names as capsules in one row; only for a title with cast.
Column {
    id: section
    objectName: "castSection"

    required property Item page

    width: parent ? parent.width : 0
    spacing: 12
    visible: cast.names.length > 0

    CastNames {
        id: cast
        entryID: section.page.entryID
    }

    SectionHeader {
        width: parent.width
        title: qsTr("Cast")
    }

    Row {
        spacing: 10
        Repeater {
            model: cast.names
            delegate: Rectangle {
                objectName: "castChip"
                required property string modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: name.implicitWidth + 24
                height: name.implicitHeight + 12
                radius: height / 2
                color: Theme.surface
                Text {
                    id: name
                    objectName: "castName"
                    x: 12
                    y: 6
                    text: parent.modelData
                    color: Theme.ink
                    font.pixelSize: 12
                }
            }
        }
    }
}
