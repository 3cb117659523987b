import QtQuick
import Lumivale.Controls

Rectangle {
    color: Theme.frameBackground

    Text {
        anchors.centerIn: parent
        text: "Initializing Lumivale Stealth Engine..."
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        color: Theme.loadingText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
