import QtQuick
import QtQuick.Templates as T
import Lumivale.Controls

// A check box whose label the screen supplies as contentItem, left room for
// the box. Tab reaches it, Space and Enter flip it. Built on the templates
// so that no control style is loaded for it.
T.CheckBox {
    id: control

    // Where the screen's label starts.
    readonly property real labelInset: indicator.width + 8

    implicitWidth: implicitContentWidth
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    topPadding: 6
    bottomPadding: 6
    focusPolicy: Qt.TabFocus
    Accessible.name: text
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    indicator: Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        color: control.checked ? Theme.green : "transparent"
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRing : control.checked ? Theme.green : Theme.panelTextDim

        Icon {
            anchors.centerIn: parent
            width: Theme.iconSizeSmall
            height: Theme.iconSizeSmall
            visible: control.checked
            name: "check"
            color: Theme.white
        }
    }
}
