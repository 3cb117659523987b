import QtQuick
import Lumivale.Controls

// A formatted line of the answer: rich text from the line's spans.
Text {
    property real size: 13

    textFormat: Text.RichText
    wrapMode: Text.Wrap
    color: Theme.hudText
    font.family: Theme.fontFamily
    font.pixelSize: size
    lineHeight: 1.6
}
