import QtQuick
import Lumivale.Controls

// Our own drawing of a dark privacy-settings window with the recording
// switches on: what the user is looking for, not a screenshot.
Rectangle {
    id: drawing

    color: "#1c1c1e"
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("macOS Screen & Audio Recording Settings Guide")

    Rectangle {
        id: sidebar
        width: parent.width * 0.32
        height: parent.height
        color: "#2a2a2c"
        Column {
            x: 8; y: 8
            width: parent.width - 16
            spacing: 5
            Rectangle { width: parent.width; height: 14; radius: 4; color: "#3a3a3c" }
            Repeater {
                model: [qsTr("Wi-Fi"), qsTr("Bluetooth"), qsTr("General"), qsTr("Appearance"), qsTr("Privacy & Security"), qsTr("Desktop & Dock")]
                delegate: Row {
                    id: category
                    required property string modelData
                    required property int index
                    spacing: 4
                    Rectangle { width: 9; height: 9; radius: 2; color: category.index === 4 ? Theme.blue : "#5a5a5e" }
                    Text {
                        text: category.modelData
                        color: category.index === 4 ? Theme.white : "#b0b0b4"
                        font.family: Theme.fontFamily
                        font.pixelSize: 7
                        font.weight: category.index === 4 ? Font.Bold : Font.Normal
                    }
                }
            }
        }
    }

    Column {
        x: sidebar.width + 10; y: 8
        width: parent.width - sidebar.width - 20
        spacing: 4
        Text {
            text: qsTr("Screen & System Audio Recording")
            color: Theme.white
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: qsTr("Allow the applications below to record the contents of your screen and audio.")
            color: "#9a9a9e"
            font.family: Theme.fontFamily
            font.pixelSize: 6
            wrapMode: Text.Wrap
        }
        Repeater {
            model: [qsTr("Lumivale Desktop"), qsTr("Browser"), qsTr("Video Calls"), qsTr("Terminal")]
            delegate: Rectangle {
                id: application
                required property string modelData
                width: parent.width
                height: 15
                radius: 3
                color: "#2c2c2e"
                Text {
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: application.modelData
                    color: "#e5e5ea"
                    font.family: Theme.fontFamily
                    font.pixelSize: 7
                }
                Rectangle {
                    anchors { right: parent.right; rightMargin: 5; verticalCenter: parent.verticalCenter }
                    width: 16; height: 9; radius: 4.5
                    color: Theme.green
                    Rectangle { x: 8; y: 1; width: 7; height: 7; radius: 3.5; color: Theme.white }
                }
            }
        }
        Text {
            text: qsTr("System Audio Recording Only")
            color: Theme.white
            font.family: Theme.fontFamily
            font.pixelSize: 7
            font.weight: Font.Bold
        }
        Rectangle { width: parent.width; height: 12; radius: 3; color: "#2c2c2e" }
    }
}
