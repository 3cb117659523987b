import QtQuick
import Lumivale.Client
import Lumivale.Controls

// A one-line text field. While it has the focus the HUD asks the desktop
// for the keyboard, and gives it back when the field is left, so that the
// meeting keeps its keyboard otherwise. A plain text input with its own
// placeholder and frame: no control library is loaded for it.
TextInput {
    id: control

    property bool hasError: false
    property string placeholderText
    property color placeholderTextColor: Theme.greyDim
    property string accessibleName: placeholderText
    // The frame's fill, and its edge while the field is neither focused nor in error.
    property color fieldColor: Theme.darkCard
    property color lineColor: Theme.darkBorder

    height: Theme.fieldHeight
    leftPadding: 10
    rightPadding: 10
    clip: true
    selectByMouse: true
    activeFocusOnTab: true
    color: Theme.darkText
    selectionColor: Theme.green
    selectedTextColor: Theme.white
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    verticalAlignment: TextInput.AlignVCenter
    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName
    onActiveFocusChanged: KeyboardRequest.keyboardWanted(activeFocus)

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: Theme.radius
        color: control.fieldColor
        border.width: 1
        border.color: control.hasError ? Theme.rose : control.activeFocus ? Theme.green : control.lineColor
    }

    Text {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: control.text === "" && !control.preeditText
        text: control.placeholderText
        color: control.placeholderTextColor
        font: control.font
        elide: Text.ElideRight
        width: control.width - control.leftPadding - control.rightPadding
    }
}
