import QtQuick
import QtQuick.Controls
import QtQml.Models
import Vantile.Design

// A slot's menu: entries of label and checked, and an optional first plain entry.
ThemedMenu {
    id: menu
    property var entries: []
    property string leading
    property string emptyText
    signal chosen(string id)

    Instantiator {
        model: menu.leading.length > 0 ? [menu.leading] : []
        delegate: ThemedMenuItem {
            required property string modelData
            text: modelData
            onTriggered: menu.chosen("")
        }
        onObjectAdded: (index, object) => menu.insertItem(0, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.leading.length > 0 && menu.entries.length > 0 ? 1 : 0
        delegate: ThemedMenuSeparator {}
        onObjectAdded: (index, object) => menu.insertItem(1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.entries.length === 0 && menu.emptyText.length > 0 ? [menu.emptyText] : []
        delegate: ThemedMenuItem {
            required property string modelData
            text: modelData
            enabled: false
        }
        onObjectAdded: (index, object) => menu.addItem(object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.entries
        delegate: ThemedMenuItem {
            required property var modelData
            text: modelData.name
            symbol: modelData.selected === true ? "checkmark" : ""
            onTriggered: menu.chosen(modelData.id)
        }
        onObjectAdded: (index, object) => menu.addItem(object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
