import QtQuick
import Lumivale.Controls

// The shared chip, as wide as its label: in a Row or a Flow the chip
// cannot yet size itself and collapses.
Chip {
    id: chip
    property real maximumWidth: Infinity
    TextMetrics {
        id: label
        text: chip.text
        font.family: Theme.fontFamily
        font.pixelSize: 10
        font.weight: Font.DemiBold
    }
    width: Math.min(maximumWidth, Math.ceil(label.advanceWidth) + 16 + (iconName !== "" ? 14 : 0))
}
