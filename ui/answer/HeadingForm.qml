import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// A heading: amber with a glowing marker when meant to be spoken, else white with a green marker.
Item {
    id: headingItem

    property AnswerBlockView block
    implicitHeight: headingText.implicitHeight + 6
    readonly property bool spoken: headingItem.block.toneName === "amber"
    Rectangle {
        id: marker
        y: 6 + (headingText.font.pixelSize - height) / 2
        width: 8
        height: 8
        radius: 2
        color: headingItem.spoken ? Theme.amber : Theme.green
        Rectangle {
            anchors.centerIn: parent
            visible: headingItem.spoken
            width: 14
            height: 14
            radius: 4
            color: Theme.amberSoft
            z: -1
        }
    }
    Text {
        id: headingText
        x: 16
        y: 4
        width: parent.width - x
        text: headingItem.block.richText
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        color: headingItem.spoken ? Theme.amberBright : Theme.white
        font.family: Theme.fontFamily
        font.pixelSize: headingItem.block.headingSize
        font.bold: true
    }
}
