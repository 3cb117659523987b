import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// While click-through is on, the one place of the HUD that takes clicks.
HudButton {
    id: root

    text: "Click-Through ON — Click to Disable"
    iconName: "mouse-pointer"
    highlighted: true
    tint: Theme.amber
    tooltip: "Click to turn off click-through"
    implicitHeight: 34

    SequentialAnimation on opacity {
        running: root.visible
        loops: Animation.Infinite
        NumberAnimation { to: 0.6; duration: 800 }
        NumberAnimation { to: 1; duration: 800 }
    }
}
