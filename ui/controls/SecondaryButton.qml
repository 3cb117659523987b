import QtQuick
import Lumivale.Controls

// A quieter action: outlined, with an optional leading icon.
ButtonBase {
    id: control

    property string iconName
    property color textColor: Theme.darkText
    property color lineColor: Theme.darkBorder

    implicitHeight: Theme.fieldHeight
    implicitWidth: content.implicitWidth + 24

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: Theme.radius
        color: control.down ? Theme.darkCardHover : control.hovered ? Theme.darkCard : "transparent"
        border.width: 1
        border.color: control.lineColor
    }

    // The button sizes itself from the row.
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            color: control.textColor
            width: Theme.iconSizeSmall
            height: Theme.iconSizeSmall
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: control.textColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
    }
}
