import QtQuick
import Lumivale.Controls

// What every button shares: reachable with Tab (a click never takes the
// keyboard), Enter and Space activate it, an accessible name, a focus ring
// and its tooltip. A button draws its background (beneath, z -1) and its
// content as children.
//
// Made of plain Qt Quick items rather than the control templates: loading
// those costs the process about 2 MB, for nothing a button here needs.
Item {
    id: control

    property string text
    property string tooltip
    property string tooltipSide: "bottom"
    property string tooltipShortcut
    property alias tooltipItem: tip
    // Qt.TabFocus: Tab reaches the button; Qt.NoFocus: nothing does.
    property int focusPolicy: Qt.TabFocus
    property bool hoverEnabled: true
    // A checkable button flips `checked` on each activation, before `clicked`.
    property bool checkable: false
    property bool checked: false

    readonly property bool hovered: pointer.containsMouse
    readonly property bool down: pointer.pressed
    // Only Tab gives a button the focus, so focus is always the keyboard's.
    readonly property bool visualFocus: activeFocus

    signal pressed()
    signal clicked()
    signal toggled()

    function toggle() {
        checked = !checked
        toggled()
    }
    function activate() {
        if (checkable)
            toggle()
        clicked()
    }

    activeFocusOnTab: (focusPolicy & Qt.TabFocus) !== 0
    opacity: enabled ? 1 : Theme.disabledOpacity
    Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
    Accessible.name: text !== "" ? text : tooltip
    Accessible.focusable: activeFocusOnTab
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) activate() }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: control.hoverEnabled
        onPressed: control.pressed()
        onClicked: control.activate()
    }

    Tooltip {
        id: tip
        text: control.tooltip
        side: control.tooltipSide
        shortcut: control.tooltipShortcut
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        visible: control.visualFocus
        color: "transparent"
        radius: Theme.radiusSmall + 2
        border.width: 2
        border.color: Theme.focusRing
    }
}
