import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// A numbered line: a round badge with the number, then the line.
Item {
    id: numberedItem

    property AnswerBlockView block
    implicitHeight: Math.max(numberBadge.height, numberedText.implicitHeight)
    Rectangle {
        id: numberBadge
        width: Math.max(20, numberText.implicitWidth + 8)
        height: 20
        radius: 10
        color: Theme.greenSoft
        Text {
            id: numberText
            anchors.centerIn: parent
            text: numberedItem.block.label
            color: Theme.greenBright
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.bold: true
        }
    }
    AnswerLine {
        text: numberedItem.block.richText
        size: numberedItem.block.bodySize
        id: numberedText
        x: numberBadge.width + 8
        width: parent.width - x
    }
}
