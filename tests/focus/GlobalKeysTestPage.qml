import QtQuick
import Lumivale.Client

// What the HUD hears of the system-wide keys: the last action asked for, and
// each binding as the Keyboard settings show it.
Rectangle {
    id: page

    property string lastAction
    property int actions: 0

    color: "#cc202030"

    Connections {
        target: GlobalKeys
        function onTriggered(action) {
            page.lastAction = action
            page.actions += 1
        }
    }

    Column {
        x: 12
        y: 12
        Text {
            color: "#34d399"
            font.pixelSize: 16
            font.bold: true
            text: "Last action: " + (page.lastAction || "none")
        }
        Repeater {
            model: GlobalKeys.bindings
            Text {
                objectName: "binding-" + modelData.name
                color: "white"
                text: modelData.error !== "" ? modelData.error : modelData.title + ": " + modelData.display
            }
        }
    }
}
