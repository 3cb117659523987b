import QtQuick

Item {
    Text {
        anchors.centerIn: parent
        text: "Initializing Lumivale Stealth Engine..."
        font.pixelSize: 12
        color: "#9ca3af"
    }
}
