import QtQuick
import QtQuick.Controls
import QtQml.Models

// A slot's menu: entries of label and checked, and an optional first plain entry.
Menu {
    id: menu
    property var entries: []
    property string leading
    property string emptyText
    signal chosen(string id)

    Instantiator {
        model: menu.leading.length > 0 ? [menu.leading] : []
        delegate: MenuItem {
            required property string modelData
            text: modelData
            onTriggered: menu.chosen("")
        }
        onObjectAdded: (index, object) => menu.insertItem(0, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.leading.length > 0 && menu.entries.length > 0 ? 1 : 0
        delegate: MenuSeparator {}
        onObjectAdded: (index, object) => menu.insertItem(1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.entries.length === 0 && menu.emptyText.length > 0 ? [menu.emptyText] : []
        delegate: MenuItem {
            required property string modelData
            text: modelData
            enabled: false
        }
        onObjectAdded: (index, object) => menu.addItem(object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            required property var modelData
            text: modelData.name
            checkable: true
            checked: modelData.selected === true
            onTriggered: menu.chosen(modelData.id)
        }
        onObjectAdded: (index, object) => menu.addItem(object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
