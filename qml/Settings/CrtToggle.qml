import QtQuick
import Vantile.Design

// One television switch: its title over a note. The change goes to `toggled`; the owner writes
// the key.
Column {
    id: toggle

    property alias text: control.text
    property alias checked: control.checked
    property string key
    property string note

    signal toggled(bool on)

    width: parent ? parent.width : implicitWidth
    spacing: 3

    SettingsSwitch {
        id: control
        objectName: "crt." + toggle.key
        onToggled: toggle.toggled(checked)
    }
    SettingsCaption {
        text: toggle.note
    }
}
