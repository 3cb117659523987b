import QtQuick
import Lumivale.Controls

// The product's mark: a rounded green square with a bolt.
Rectangle {
    id: mark
    property int size: Theme.markSize
    width: size
    height: size
    radius: size / 4
    color: Theme.green
    Accessible.ignored: true

    Icon {
        anchors.centerIn: parent
        width: mark.size * 0.6
        height: width
        name: "zap"
        color: Theme.primaryText
    }
}
