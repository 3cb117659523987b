import QtQuick
import Lumivale.Controls

// The shared text field, drawn for the form's panel, which follows the desktop's appearance.
TextInputField {
    color: Theme.panelText
    fieldColor: Theme.dark ? Theme.slateDeep : Theme.lightGrey
    lineColor: Theme.panelBorder
    Keys.onEscapePressed: focus = false
}
