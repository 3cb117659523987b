import QtQuick
import Lumivale.Controls
import Lumivale.Live

// A final transcript line, right-aligned, with its speaker and time below.
Item {
    id: root

    required property string text
    required property string speaker
    required property string timestamp
    property HudViewSettings settings

    width: parent ? parent.width : 0
    implicitHeight: bubble.height + caption.implicitHeight + 4
    Accessible.role: Accessible.StaticText
    Accessible.name: speaker + ": " + text

    Rectangle {
        id: bubble
        anchors.right: parent.right
        width: Math.min(root.width * 0.95, lineText.contentWidth + 20)
        height: lineText.implicitHeight + 12
        radius: Theme.radius
        color: Theme.darkCard
        Text {
            id: lineText
            anchors.right: parent.right
            anchors.rightMargin: 10
            y: 6
            width: root.width * 0.95 - 20
            horizontalAlignment: Text.AlignRight
            text: root.text
            wrapMode: Text.Wrap
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: root.settings ? root.settings.transcriptFontSize : 12.5
        }
    }
    Text {
        id: caption
        anchors.right: parent.right
        anchors.top: bubble.bottom
        anchors.topMargin: 4
        text: root.speaker + " · " + root.timestamp
        color: Theme.hudTextDim
        font.family: Theme.fontFamily
        font.pixelSize: 10
    }
}
