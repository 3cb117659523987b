import QtQuick
import Lumivale.Controls

// One line of a small menu.
ButtonBase {
    id: entry

    property string iconName
    property color tone: Theme.darkText

    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: Theme.radiusSmall
        color: entry.hovered || entry.visualFocus ? Theme.darkCardHover : "transparent"
    }
    Row {
        anchors.fill: parent
        leftPadding: 10
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: entry.iconName
            color: entry.tone
            width: Theme.iconSizeSmall
            height: Theme.iconSizeSmall
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.tone
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
        }
    }
}
