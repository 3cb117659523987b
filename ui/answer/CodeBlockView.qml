import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// A fenced code block: its language, a Copy button, and the code unwrapped,
// scrolling sideways.
Rectangle {
    id: root

    property string language
    property string code
    property real codeSize: 12

    implicitHeight: header.height + scroller.height + 12
    radius: Theme.radius
    color: Theme.codeBackground
    border.width: 1
    border.color: Theme.hudDivider

    CopiedFlag {
        id: copied
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 30

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "code"
                color: Theme.hudTextDim
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.language.toUpperCase()
                color: Theme.hudTextDim
                font.family: Theme.monoFamily
                font.pixelSize: 10
                font.bold: true
            }
        }

        HudButton {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            fontSize: 11
            iconSize: 12
            iconName: copied.copied ? "check" : "copy"
            text: copied.copied ? "Copied" : "Copy"
            tint: copied.copied ? Theme.greenBright : Theme.hudTextDim
            tooltip: copied.copied ? "Copied code!" : "Copy code"
            tooltipSide: "left"
            onClicked: copied.copy(root.code)
        }
    }

    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        anchors.topMargin: 0
        height: codeText.implicitHeight
        contentWidth: codeText.implicitWidth
        contentHeight: codeText.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Text {
            id: codeText
            text: root.code
            wrapMode: Text.NoWrap
            textFormat: Text.PlainText
            color: Theme.hudText
            font.family: Theme.monoFamily
            font.pixelSize: root.codeSize
            Accessible.name: "Code: " + root.language
        }
    }
}
