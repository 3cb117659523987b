import QtQuick

// The root of the interface. Screens arrive here as they are built; until
// then the loading screen fills the window.
Item {
    id: root

    LoadingScreen {
        anchors.fill: parent
    }
}
