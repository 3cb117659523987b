import QtQuick
import Lumivale.Controls

// A field's error, shown only when there is one.
Text {
    visible: text !== ""
    color: Theme.rose
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSmall
    wrapMode: Text.Wrap
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
