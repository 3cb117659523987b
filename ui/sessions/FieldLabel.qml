import QtQuick
import Lumivale.Controls

// A form field's label, with a rose "*" when required or a grey note.
Row {
    id: label
    property string text
    property bool required: false
    property string note
    spacing: 4
    Text {
        text: label.text
        color: Theme.panelText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
    }
    Text {
        visible: label.required
        text: "*"
        color: Theme.rose
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.weight: Font.Bold
    }
    Text {
        visible: label.note !== ""
        text: label.note
        color: Theme.panelTextDim
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
    }
}
