import QtQuick
import Lumivale.Controls
import Lumivale.Permissions

// The sound outputs to take the meeting's audio from, the default first.
// Picking one chooses it; Cancel, Escape or a click beside it dismisses.
Item {
    id: root

    required property MeetingAudioPicker picker

    visible: picker.shown
    onVisibleChanged: {
        if (!visible)
            return
        outputs.currentIndex = 0
        outputs.forceActiveFocus(Qt.OtherFocusReason)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.veil60
        InputShield { onClicked: root.picker.cancel() }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 40)
        height: column.implicitHeight + 32
        radius: Theme.radiusLarge
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.panelBorder
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text
        InputShield {}

        Column {
            id: column
            x: 16; y: 16
            width: parent.width - 32
            spacing: 12

            Row {
                spacing: 8
                Icon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "volume-2"; color: Theme.green }
                Text {
                    id: title
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Choose Meeting Audio")
                    color: Theme.panelText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMedium + 1
                    font.weight: Font.Bold
                }
            }
            Text {
                width: parent.width
                text: qsTr("Pick the output your call plays through; Lumivale listens to what it plays.")
                color: Theme.panelTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }
            ListView {
                id: outputs
                width: parent.width
                height: Math.min(contentHeight, 220)
                clip: true
                spacing: 6
                model: root.picker.outputs
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: title.text
                Keys.onReturnPressed: root.picker.chooseAt(currentIndex)
                Keys.onSpacePressed: root.picker.chooseAt(currentIndex)
                Keys.onEscapePressed: root.picker.cancel()
                // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                delegate: Rectangle {
                    id: output
                    required property int index
                    required property string choiceId
                    required property string label
                    width: ListView.view.width
                    height: 40
                    radius: Theme.radius
                    color: pick.containsMouse || ListView.isCurrentItem && outputs.activeFocus ? Theme.greenSoft : "transparent" // qmllint disable unqualified
                    border.width: 1
                    border.color: Theme.panelBorder
                    Accessible.role: Accessible.ListItem
                    Accessible.name: label
                    Row {
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        spacing: 8
                        Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "headphones"; color: Theme.panelTextDim }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: output.label
                            color: Theme.panelText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                        }
                        Chip {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: output.index === 0
                            text: qsTr("Default")
                            tone: Theme.green
                        }
                    }
                    MouseArea {
                        id: pick
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.picker.choose(output.choiceId) // qmllint disable unqualified
                    }
                }
            }
            SecondaryButton {
                anchors.right: parent.right
                text: qsTr("Cancel")
                textColor: Theme.panelText
                lineColor: Theme.panelBorder
                tooltip: qsTr("Start with the microphone only")
                onClicked: root.picker.cancel()
            }
        }
    }
}
