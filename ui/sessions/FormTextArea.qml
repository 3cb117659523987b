import QtQuick
import QtQuick.Templates as T
import Lumivale.Controls

// A text box of several lines that asks for the keyboard only while the
// user is in it.
T.TextArea {
    id: control

    property bool hasError: false
    property string accessibleName: placeholderText
    property int rows: 3

    implicitWidth: 200
    implicitHeight: Math.max(rows * 18 + topPadding + bottomPadding, contentHeight + topPadding + bottomPadding)
    padding: 10
    wrapMode: TextEdit.Wrap
    color: Theme.panelText
    selectionColor: Theme.green
    selectedTextColor: Theme.white
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName
    KeyNavigation.priority: KeyNavigation.BeforeItem
    Keys.onTabPressed: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
    Keys.onEscapePressed: focus = false
    onActiveFocusChanged: KeyboardRequest.keyboardWanted(activeFocus)

    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        visible: control.text === "" && !control.preeditText
        text: control.placeholderText
        color: Theme.greyDim
        font: control.font
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: Theme.radius
        color: Theme.dark ? Theme.slateDeep : Theme.lightGrey
        border.width: 1
        border.color: control.hasError ? Theme.rose : control.activeFocus ? Theme.green : Theme.panelBorder
    }
}
