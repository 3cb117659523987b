import QtQuick
import Lumivale.Controls

// A turning circle for work in progress. It animates only while visible,
// so an idle screen draws no frames.
Icon {
    id: spinner

    name: "loader-circle"
    width: Theme.iconSize
    height: Theme.iconSize
    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Busy")

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible
    }
}
