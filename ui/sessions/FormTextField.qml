import QtQuick
import Lumivale.Controls

// The shared text field, drawn for the form's panel, which follows the desktop's appearance.
TextInputField {
    id: control
    color: Theme.panelText
    Keys.onEscapePressed: focus = false
    background: Rectangle {
        radius: Theme.radius
        color: Theme.dark ? Theme.slateDeep : Theme.lightGrey
        border.width: 1
        border.color: control.hasError ? Theme.rose : control.activeFocus ? Theme.green : Theme.panelBorder
    }
}
