import QtQuick
import Lumivale.Client

// The root of the interface. Screens arrive here as they are built; until
// then the loading screen fills the window.
Item {
    id: root

    // Asked once more from the interface: its log line tells whether this
    // platform can keep the window out of screen sharing.
    Component.onCompleted: WindowManager.enforceScreenshareInvisibility()

    LoadingScreen {
        anchors.fill: parent
    }
}
