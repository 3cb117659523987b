import QtQuick
import Lumivale.Controls

// A small rounded label in a tone colour, as wide as its label (a caller may
// make it narrower: the label is then cut with an ellipsis). With
// `interactive` it is a button (a suggestion to pick); `selected` fills it
// more strongly.
ButtonBase {
    id: control

    property color tone: Theme.green
    property bool selected: false
    property bool interactive: false
    property string iconName

    readonly property real iconSpace: iconName !== "" ? chipIcon.width + content.spacing : 0

    focusPolicy: interactive ? Qt.TabFocus : Qt.NoFocus
    hoverEnabled: interactive
    Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
    implicitHeight: 20
    // From the label's own width, never from the row's: the row follows the chip.
    implicitWidth: Math.ceil(label.implicitWidth) + iconSpace + 14

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: height / 2
        color: Qt.rgba(control.tone.r, control.tone.g, control.tone.b, control.selected ? 0.3 : control.hovered ? 0.2 : 0.12)
        border.width: 1
        border.color: Qt.rgba(control.tone.r, control.tone.g, control.tone.b, control.selected ? 0.8 : 0.3)
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4

        Icon {
            id: chipIcon
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            color: control.tone
            width: 10
            height: 10
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, control.width - control.iconSpace - 14)
            text: control.text
            elide: Text.ElideRight
            color: control.tone
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }
}
