import QtQuick
import Lumivale.Controls

// A rounded pill with a check mark and the toast's text.
Rectangle {
    id: root

    property string text

    visible: text !== ""
    width: row.implicitWidth + 28
    height: 34
    radius: height / 2
    color: Theme.hudPanel
    border.width: 1
    border.color: Theme.hudBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "check"
            color: Theme.greenBright
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
}
