import QtQuick
import Lumivale.Client
import Lumivale.Controls

// A text box of several lines that asks for the keyboard only while the
// user is in it; Tab leaves it for the next control. A plain text edit with
// its own placeholder and frame: no control library is loaded for it.
TextEdit {
    id: control

    property bool hasError: false
    property string placeholderText
    property string accessibleName: placeholderText
    property int rows: 3
    // The frame's fill, and its edge while the box is neither focused nor in error.
    property color fieldColor: Theme.dark ? Theme.slateDeep : Theme.lightGrey
    property color lineColor: Theme.panelBorder

    height: Math.max(rows * 18, contentHeight) + topPadding + bottomPadding
    padding: 10
    wrapMode: TextEdit.Wrap
    activeFocusOnTab: true
    selectByMouse: true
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
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        visible: control.text === "" && !control.preeditText
        text: control.placeholderText
        color: Theme.greyDim
        font: control.font
        wrapMode: Text.Wrap
    }
}
