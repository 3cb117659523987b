import QtQuick
import Lumivale.Controls

// A small rounded label in a tone colour. With `interactive` it is a
// button (a suggestion to pick); `selected` fills it more strongly.
ButtonBase {
    id: control

    property color tone: Theme.green
    property bool selected: false
    property bool interactive: false
    property string iconName

    focusPolicy: interactive ? Qt.TabFocus : Qt.NoFocus
    hoverEnabled: interactive
    Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
    implicitHeight: 20
    implicitWidth: content.implicitWidth + 14

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(control.tone.r, control.tone.g, control.tone.b, control.selected ? 0.3 : control.hovered ? 0.2 : 0.12)
        border.width: 1
        border.color: Qt.rgba(control.tone.r, control.tone.g, control.tone.b, control.selected ? 0.8 : 0.3)
    }

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, control.width - 14)
            spacing: 4

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                color: control.tone
                width: 10
                height: 10
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, content.width - (control.iconName !== "" ? 14 : 0))
                text: control.text
                elide: Text.ElideRight
                color: control.tone
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.DemiBold
            }
        }
    }
}
