import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Answer

// The typed question. It takes the keyboard while shown and gives it back
// when it closes; text not sent stays for the next opening.
Rectangle {
    id: root

    property alias text: input.text

    signal submitted(string text)
    signal closeRequested()

    implicitHeight: 56
    radius: Theme.hudRadius
    color: Theme.hudDialog
    border.width: 1
    border.color: Theme.hudDialogBorder
    Accessible.role: Accessible.Dialog
    Accessible.name: "Ask a question"

    function submit() {
        if (input.text.trim() === "")
            return
        const question = input.text
        input.clear()
        root.submitted(question)
    }
    function clear() {
        input.clear()
    }

    onVisibleChanged: {
        if (visible) {
            KeyboardRequest.keyboardWanted(true)
            focusDelay.restart()
        } else {
            focusDelay.stop()
            KeyboardRequest.keyboardWanted(false)
        }
    }
    Component.onCompleted: if (visible) { KeyboardRequest.keyboardWanted(true); focusDelay.restart() }
    Component.onDestruction: if (visible) KeyboardRequest.keyboardWanted(false)

    Timer {
        id: focusDelay
        interval: 50
        onTriggered: input.forceActiveFocus(Qt.OtherFocusReason)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        height: 36
        radius: Theme.radius
        color: Theme.darkCard
        border.width: 1
        border.color: input.activeFocus ? Theme.green : Theme.hudDivider

        TextInput {
            id: input
            objectName: "askInput"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            color: Theme.white
            selectionColor: Theme.green
            font.family: Theme.fontFamily
            font.pixelSize: 13
            Accessible.role: Accessible.EditableText
            Accessible.name: "Question"
            Keys.onReturnPressed: root.submit()
            Keys.onEnterPressed: root.submit()
            Keys.onEscapePressed: root.closeRequested()

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text === ""
                text: "Type interview question or paste code prompt..."
                color: Theme.hudTextDim
                font: input.font
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        HudButton {
            objectName: "askButton"
            text: "Ask"
            iconName: "send"
            enabled: input.text.trim() !== ""
            highlighted: true
            tint: Theme.greenBright
            tooltip: "Submit question"
            tooltipShortcut: "Enter"
            onClicked: root.submit()
        }
        HudButton {
            objectName: "askClose"
            iconName: "x"
            tooltip: "Close chat input"
            tooltipShortcut: "Esc"
            onClicked: root.closeRequested()
        }
    }
}
