import QtQuick
import Lumivale.Controls

// A row of the options menu: an icon and a label on the left, controls on the right.
Item {
    id: root

    property string iconName
    property string label
    property color tint: Theme.hudText
    default property alias controls: controlRow.data

    width: parent ? parent.width : 0
    height: 34

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.iconName !== ""
            width: 14
            height: 14
            name: root.iconName
            color: root.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.tint
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
    Row {
        id: controlRow
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
