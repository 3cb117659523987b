import QtQuick
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Live

// The elapsed session time; its tick redraws only this item.
HudButton {
    id: root

    readonly property SessionClock clock: sessionClock

    SessionClock {
        id: sessionClock
    }

    TextMetrics {
        id: reserved
        font.family: Theme.fontFamily
        font.pixelSize: root.fontSize
        font.weight: Font.DemiBold
        text: sessionClock.widestText
    }

    reservedTextWidth: Math.ceil(reserved.advanceWidth)
    focusPolicy: Qt.NoFocus
    text: sessionClock.text
    tint: Theme.hudText
    fontSize: 12
    tooltip: "Elapsed Session Time"
    Accessible.role: Accessible.StaticText
    Accessible.name: "Elapsed session time " + sessionClock.text
}
