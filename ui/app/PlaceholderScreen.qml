import QtQuick
import Lumivale.Controls

// Stands in for a screen that is not built yet, and says so.
Rectangle {
    id: placeholder
    property string title
    color: Theme.nearBlack
    border.width: 1
    border.color: Theme.amber

    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 8
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.title
            color: Theme.darkText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Placeholder: this screen is not built yet."
            color: Theme.amber
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }
}
