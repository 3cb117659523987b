import QtQuick
import QtQuick.Templates as T
import Lumivale.Client

// A one-line text field. While it has the focus the HUD asks the desktop
// for the keyboard, and gives it back when the field is left, so that the
// meeting keeps its keyboard otherwise.
T.TextField {
    id: control

    property bool hasError: false
    property string accessibleName: placeholderText

    implicitHeight: Theme.fieldHeight
    implicitWidth: 200
    leftPadding: 10
    rightPadding: 10
    color: Theme.darkText
    placeholderTextColor: Theme.greyDim
    selectionColor: Theme.green
    selectedTextColor: Theme.white
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    verticalAlignment: TextInput.AlignVCenter
    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName
    onActiveFocusChanged: KeyboardRequest.keyboardWanted(activeFocus)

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

    background: Rectangle {
        radius: Theme.radius
        color: Theme.darkCard
        border.width: 1
        border.color: control.hasError ? Theme.rose : control.activeFocus ? Theme.green : Theme.darkBorder
    }
}
