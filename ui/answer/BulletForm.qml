import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// A bullet line: a green dot, then the line.
Item {
    id: bulletItem

    property AnswerBlockView block
    implicitHeight: bulletText.implicitHeight
    Rectangle {
        y: bulletText.font.pixelSize * 0.6
        x: 6
        width: 6
        height: 6
        radius: 3
        color: Theme.green
    }
    AnswerLine {
        text: bulletItem.block.richText
        size: bulletItem.block.bodySize
        id: bulletText
        x: 20
        width: parent.width - x
    }
}
