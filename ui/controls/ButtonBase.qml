import QtQuick
import QtQuick.Templates as T

// What every button shares: reachable with Tab (a click never takes the
// keyboard), Enter and Space activate it, an accessible name, a focus ring
// and its tooltip.
T.AbstractButton {
    id: control

    property string tooltip
    property string tooltipSide: "bottom"
    property string tooltipShortcut
    property alias tooltipItem: tip

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    opacity: enabled ? 1 : Theme.disabledOpacity
    Accessible.role: Accessible.Button
    Accessible.name: text !== "" ? text : tooltip
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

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
