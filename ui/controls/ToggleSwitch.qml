import QtQuick
import QtQuick.Templates as T

// An on/off switch; Tab reaches it, Space and Enter flip it.
T.Switch {
    id: control

    focusPolicy: Qt.TabFocus
    implicitWidth: 40
    implicitHeight: 22
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? Theme.green : Theme.slateLine
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.focusRing

        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: Theme.white
        }
    }
    contentItem: Item {}
}
