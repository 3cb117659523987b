import QtQuick
import Lumivale.Controls

// A failure the user can act on: the alert, what went wrong and a Retry
// button (unless retryShown is off). Shown only when there is a text.
Row {
    id: line

    property string text
    property alias retryTooltip: retry.tooltip
    property alias retryEnabled: retry.enabled
    property alias retryShown: retry.visible

    signal retryClicked()

    visible: text !== ""
    spacing: 8

    Icon {
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.iconSizeSmall; height: Theme.iconSizeSmall
        name: "circle-alert"; color: Theme.rose
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - (retry.visible ? 100 : Theme.iconSizeSmall + line.spacing)
        text: line.text
        color: Theme.rose
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    SecondaryButton {
        id: retry
        objectName: "retryButton"
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 26
        text: qsTr("Retry")
        onClicked: line.retryClicked()
    }
}
