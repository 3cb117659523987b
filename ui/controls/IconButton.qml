import QtQuick
import Lumivale.Controls

// A square button showing one icon; its tooltip is also its accessible name.
ButtonBase {
    id: control

    property string iconName
    property color iconColor: Theme.darkTextDim
    property int iconSize: Theme.iconSize

    implicitWidth: Theme.iconButtonSize
    implicitHeight: Theme.iconButtonSize

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: Theme.radiusSmall
        color: control.down ? Theme.darkCardHover : control.hovered ? Theme.darkCard : "transparent"
    }

    Item {
        anchors.fill: parent
        Icon {
            anchors.centerIn: parent
            width: control.iconSize
            height: control.iconSize
            name: control.iconName
            color: control.hovered ? Theme.darkText : control.iconColor
        }
    }
}
