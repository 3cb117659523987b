import QtQuick
import Lumivale.Controls
import Lumivale.Client
import Lumivale.Answer
import Lumivale.Live

// The options menu's Keyboard section: each action with its system-wide key,
// a recorder to change it, a way back to the default, and what went wrong
// in words. Recording takes the keyboard, and gives it back when done.
Column {
    id: root

    readonly property bool recording: settings.recording !== ""

    KeyboardSettings {
        id: settings
        keys: GlobalKeys
    }

    onRecordingChanged: {
        GlobalKeys.setSuspended(recording)
        KeyboardRequest.keyboardWanted(recording)
        if (recording)
            capture.forceActiveFocus()
    }
    Component.onDestruction: {
        if (recording) {
            GlobalKeys.setSuspended(false)
            KeyboardRequest.keyboardWanted(false)
        }
    }

    // Where the recorder hears the keys.
    Item {
        id: capture
        width: 1
        height: 1
        Keys.onPressed: (event) => { event.accepted = settings.keyPressed(event.key, event.modifiers) }
    }

    Text {
        width: parent.width
        leftPadding: 8
        rightPadding: 8
        bottomPadding: 4
        text: "Heard while another app has the keyboard."
        wrapMode: Text.Wrap
        color: Theme.hudTextDim
        font.family: Theme.fontFamily
        font.pixelSize: 10
    }

    Repeater {
        model: GlobalKeys.bindings
        // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does).
        // qmllint disable unqualified
        delegate: Column {
            id: entry

            required property var modelData
            readonly property bool isRecording: settings.recording === modelData.name
            // What is wrong with the key now comes before what the recorder last said.
            readonly property string note: modelData.error !== "" ? modelData.error
                                           : settings.messageAction === modelData.name ? settings.message : ""

            objectName: "keyboardEntry-" + modelData.name
            width: root.width

            Item {
                width: parent.width
                height: 28
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.right: keyButton.left
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.title
                    elide: Text.ElideRight
                    color: Theme.hudText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                }
                HudButton {
                    id: keyButton
                    objectName: "keyButton-" + entry.modelData.name
                    anchors.right: resetButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    height: 22
                    fontSize: 10
                    highlighted: entry.isRecording
                    tint: entry.isRecording ? Theme.amber : entry.modelData.error !== "" ? Theme.rose : Theme.greenBright
                    text: entry.isRecording ? "Press keys…" : entry.modelData.keys === "" ? "None" : entry.modelData.display
                    tooltip: "Record a new key"
                    tooltipSide: "top"
                    onClicked: entry.isRecording ? settings.stopRecording() : settings.startRecording(entry.modelData.name)
                }
                HudButton {
                    id: resetButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 22
                    iconName: "rotate-ccw"
                    enabled: entry.modelData.keys !== entry.modelData.defaultKeys || entry.modelData.error !== ""
                    tooltip: "Default key (" + GlobalKeys.keyText(entry.modelData.defaultKeys) + ")"
                    tooltipSide: "top"
                    onClicked: settings.reset(entry.modelData.name)
                }
            }
            Text {
                objectName: "keyboardNote-" + entry.modelData.name
                visible: entry.note !== ""
                width: parent.width
                leftPadding: 8
                rightPadding: 8
                bottomPadding: 4
                text: entry.note
                wrapMode: Text.Wrap
                color: entry.modelData.error !== "" ? Theme.rose : Theme.amber
                font.family: Theme.fontFamily
                font.pixelSize: 10
            }
        }
        // qmllint enable unqualified
    }
}
