import QtQuick
import Lumivale.Controls
import Lumivale.Live

// Three green bars that follow the speech level.
Item {
    id: root

    property bool speaking
    property real volume
    readonly property var bars: HudRules.levelBars(speaking, volume)

    implicitWidth: 18
    implicitHeight: 16

    Row {
        anchors.centerIn: parent
        spacing: 2
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            radius: 2
            color: Theme.greenBright
            height: root.bars[0]
            Behavior on height { NumberAnimation { duration: 100 } }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            radius: 2
            color: Theme.greenBright
            height: root.bars[1]
            Behavior on height { NumberAnimation { duration: 75 } }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            radius: 2
            color: Theme.greenBright
            height: root.bars[2]
            Behavior on height { NumberAnimation { duration: 100 } }
        }
    }

    Tooltip {
        text: root.speaking ? "Listening to audio..." : "Audio live"
    }
}
