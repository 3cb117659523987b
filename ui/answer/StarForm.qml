import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// A STAR card: the badge in the card's colour, then the line.
Rectangle {
    id: starItem

    property AnswerBlockView block
    implicitHeight: starColumn.implicitHeight + 20
    radius: Theme.radius
    color: Qt.rgba(starItem.block.toneColor.r, starItem.block.toneColor.g, starItem.block.toneColor.b, 0.08)
    border.width: 1
    border.color: Qt.rgba(starItem.block.toneColor.r, starItem.block.toneColor.g, starItem.block.toneColor.b, 0.25)
    Column {
        id: starColumn
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6
        Rectangle {
            width: badgeText.implicitWidth + 12
            height: badgeText.implicitHeight + 4
            radius: 4
            color: Qt.rgba(starItem.block.toneColor.r, starItem.block.toneColor.g, starItem.block.toneColor.b, 0.18)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: starItem.block.label.toUpperCase()
                color: starItem.block.toneColor
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 0.8
            }
        }
        AnswerLine {
            text: starItem.block.richText
            size: starItem.block.bodySize
            width: parent.width
        }
    }
}
