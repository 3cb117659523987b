import QtQuick
import QtQuick.Controls
import Lumivale.Client
import Lumivale.Controls

// A HUD-like page: a background, a header that moves the window, a card, a
// button and a text field that asks for the keyboard the way the screens do.
Rectangle {
    id: page

    property int buttonClicks: 0
    property alias fieldText: field.text
    readonly property bool fieldFocused: field.activeFocus

    color: "#cc202030"

    Rectangle {
        objectName: "header"
        x: 160
        y: 0
        width: 280
        height: 60
        color: "#ff404070"

        DragArea {
            anchors.fill: parent
            onMoveRequested: WindowManager.startDragging()
        }
    }

    Rectangle {
        objectName: "card"
        x: 20
        y: 80
        width: 400
        height: 200
        color: "#ff303050"
    }

    Button {
        x: 20
        y: 20
        width: 120
        height: 40
        text: "Ask"
        onClicked: page.buttonClicks += 1
    }

    TextField {
        id: field

        x: 20
        y: 500
        width: 400
        height: 40
        onPressed: WindowManager.keyboardWanted(true)
        onActiveFocusChanged: if (!activeFocus) WindowManager.keyboardWanted(false)
        Keys.onEscapePressed: {
            focus = false;
            WindowManager.keyboardWanted(false);
        }
    }
}
