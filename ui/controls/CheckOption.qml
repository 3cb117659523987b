import QtQuick
import Lumivale.Controls

// A check box and the label the screen gives it (a child placed at
// `labelInset`). Tab reaches it, Space and Enter flip it.
ButtonBase {
    id: control

    // Where the screen's label starts.
    readonly property real labelInset: box.width + 8
    // The label's height, which the box is centred on.
    property real labelHeight: 18

    checkable: true
    implicitHeight: Math.max(box.height, labelHeight) + 12

    Rectangle {
        id: box
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        radius: 4
        color: control.checked ? Theme.green : "transparent"
        border.width: 1
        border.color: control.checked ? Theme.green : Theme.panelTextDim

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
