import QtQuick

// A screen built in its own module, loaded by its file; a labelled
// placeholder until that module exists.
Item {
    property alias active: loader.active
    property alias source: loader.source
    property string title

    Loader {
        id: loader
        anchors.fill: parent
    }
    PlaceholderScreen {
        anchors.fill: parent
        visible: loader.active && loader.status === Loader.Error
        title: parent.title
    }
}
