import QtQuick
import Lumivale.Controls

// An on/off switch; Tab reaches it, Space and Enter flip it.
ButtonBase {
    id: control

    checkable: true
    implicitWidth: 40
    implicitHeight: 22

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? Theme.green : Theme.slateLine

        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: Theme.white
        }
    }
}
