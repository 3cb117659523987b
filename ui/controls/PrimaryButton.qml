import QtQuick
import Lumivale.Controls

// The screen's main action: green, with an optional icon; while `busy` it
// shows a spinner and `busyText` and cannot be pressed.
ButtonBase {
    id: control

    property string iconName
    property bool busy: false
    property string busyText
    property color fillColor: Theme.primary
    property color textColor: Theme.primaryText

    enabled: !busy
    implicitHeight: Theme.buttonHeight
    implicitWidth: content.implicitWidth + 32
    Accessible.name: busy && busyText !== "" ? busyText : text

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: Theme.radius
        color: control.down || control.hovered ? Qt.darker(control.fillColor, 1.12) : control.fillColor
    }

    // The button sizes itself from the row.
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8

        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.busy
            color: control.textColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.busy && control.busyText !== "" ? control.busyText : control.text
            color: control.textColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMedium
            font.weight: Font.Bold
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !control.busy && control.iconName !== ""
            name: control.iconName
            color: control.textColor
            width: Theme.iconSizeSmall
            height: Theme.iconSizeSmall
        }
    }
}
