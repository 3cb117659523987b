import QtQuick
import Lumivale.Controls

// A HUD button: an optional icon, an optional label and an optional key
// chip, tinted when highlighted. Disabled it fades to 30 % and shows no tooltip.
ButtonBase {
    id: control

    property string iconName
    property color tint: Theme.hudText
    property bool highlighted: false
    property string chip
    property real iconSize: Theme.iconSizeSmall
    property real fontSize: 12
    // A label whose width changes with its text (a ticking clock) reserves
    // its widest width, so that a change redraws the label alone.
    property real reservedTextWidth: 0
    // Qt.AlignLeft for menu rows; centred otherwise.
    property int contentAlignment: Qt.AlignHCenter

    opacity: enabled ? 1 : 0.3
    implicitWidth: Math.max(Theme.iconButtonSize, content.implicitWidth + (text !== "" ? 20 : 10))
    implicitHeight: Theme.iconButtonSize

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: height / 2
        color: control.highlighted ? Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.2)
                                   : control.down ? Theme.darkCardHover : control.hovered ? Theme.darkCard : "transparent"
        border.width: control.highlighted ? 1 : 0
        border.color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.4)
    }


    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: control.contentAlignment === Qt.AlignLeft ? 10 : (control.width - width) / 2
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            width: control.iconSize
            height: control.iconSize
            name: control.iconName
            color: control.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.text !== ""
            width: Math.max(implicitWidth, control.reservedTextWidth)
            horizontalAlignment: Text.AlignHCenter
            text: control.text
            color: control.tint
            font.family: Theme.fontFamily
            font.pixelSize: control.fontSize
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.chip !== ""
            width: chipText.implicitWidth + 8
            height: chipText.implicitHeight + 2
            radius: 3
            color: Theme.tooltipShortcutBackground

            Text {
                id: chipText
                anchors.centerIn: parent
                text: control.chip
                color: Theme.tooltipShortcutText
                font.family: Theme.monoFamily
                font.pixelSize: Theme.tooltipShortcutFontSize
                font.bold: true
            }
        }
    }
}
