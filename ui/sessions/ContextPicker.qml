import QtQuick
import Lumivale.Controls

// One grounding choice of the form (a resume or a document) with its
// "Refresh" and "Manage" links.
Column {
    id: picker

    property string title
    property alias choices: box.model
    property string value
    property bool loading: false
    property bool empty: false
    property string emptyText
    property string refreshTip
    property string manageTip

    signal picked(string value)
    signal refresh()
    signal manage()

    spacing: 6

    Item {
        width: parent.width
        height: 22
        FieldLabel { anchors.verticalCenter: parent.verticalCenter; text: picker.title }
        Row {
            anchors.right: parent.right
            spacing: 2
            SecondaryButton {
                implicitHeight: 22
                lineColor: "transparent"
                textColor: Theme.green
                iconName: "refresh-cw"
                text: qsTr("Refresh")
                tooltip: picker.refreshTip
                enabled: !picker.loading
                onClicked: picker.refresh()
            }
            SecondaryButton {
                implicitHeight: 22
                lineColor: "transparent"
                textColor: Theme.green
                iconName: "external-link"
                text: qsTr("Manage")
                tooltip: picker.manageTip
                onClicked: picker.manage()
            }
        }
    }
    ChoicePicker {
        id: box
        width: parent.width
        value: picker.value
        enabled: !picker.loading
        accessibleName: picker.title
        onPicked: (value) => picker.picked(value)
    }
    Text {
        visible: picker.empty && !picker.loading
        text: picker.emptyText
        color: Theme.panelTextDim
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
    }
}
