import QtQuick
import QtQuick.Controls.Basic
import Lumivale.Controls

// A drop-down over a choice model (roles choiceId and label), bound to one value.
ComboBox {
    id: control

    property string value
    property string accessibleName
    signal picked(string value)

    textRole: "label"
    valueRole: "choiceId"
    // Follows the model too: its rows may arrive after the value.
    currentIndex: count > 0 ? indexOfValue(value) : -1
    implicitHeight: Theme.fieldHeight
    focusPolicy: Qt.TabFocus
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    Accessible.role: Accessible.ComboBox
    Accessible.name: accessibleName
    onActivated: picked(currentValue)
    Keys.onReturnPressed: popup.open()

    background: Rectangle {
        radius: Theme.radius
        color: Theme.dark ? Theme.slateDeep : Theme.lightGrey
        border.width: 1
        border.color: control.visualFocus ? Theme.focusRing : Theme.panelBorder
        opacity: control.enabled ? 1 : Theme.disabledOpacity
    }
    contentItem: Text {
        leftPadding: 10
        rightPadding: 30
        verticalAlignment: Text.AlignVCenter
        text: control.displayText
        color: Theme.panelText
        font: control.font
        elide: Text.ElideRight
    }
    indicator: Icon {
        x: control.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.iconSizeSmall
        height: Theme.iconSizeSmall
        name: "chevron-down"
        color: Theme.panelTextDim
    }
}
