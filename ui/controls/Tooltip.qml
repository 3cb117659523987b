import QtQml
import QtQuick
import Lumivale.Controls

// The hover label of the control it is put into. It appears after a short
// delay, above everything in the window, and lets the pointer through. The
// label is made only when it appears: a window holds many controls and
// seldom more than one label.
Item {
    id: root

    property string text
    // Optional key chord, drawn as a small chip after the text.
    property string shortcut
    // "bottom", "top", "left" or "right" of the control.
    property string side: "bottom"
    readonly property bool shown: label.status === Loader.Ready
    readonly property Item bubble: label.item as Item
    readonly property Item control: parent

    anchors.fill: parent

    HoverHandler {
        id: hover
    }

    readonly property bool wanted: hover.hovered && control.enabled && text !== ""
    onWantedChanged: wanted ? delay.restart() : delay.stop()

    Timer {
        id: delay
        interval: Theme.tooltipDelay
        onTriggered: label.active = true
    }

    Loader {
        id: label

        parent: root.Window.window ? root.Window.window.contentItem : root
        active: false
        z: Theme.tooltipZ
        sourceComponent: bubbleComponent

        Connections {
            target: root
            function onWantedChanged() { if (!root.wanted) label.active = false }
        }
    }

    // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
    // qmllint disable unqualified
    Component {
        id: bubbleComponent

        Rectangle {
            id: bubble

            // Placed once, where it fits in the window next to the control.
            readonly property point topLeft: TooltipPlacement.topLeft(root.mapToItem(label.parent, 0, 0, root.width, root.height), Qt.size(width, height), root.side, Qt.rect(0, 0, label.parent.width, label.parent.height))

            x: topLeft.x
            y: topLeft.y
            width: row.implicitWidth + 16
            height: row.implicitHeight + 8
            radius: Theme.tooltipRadius
            color: Theme.tooltipBackground
            border.width: 1
            border.color: Theme.tooltipBorder

            Row {
                id: row
                anchors.centerIn: parent
                spacing: 6

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.text
                    wrapMode: Text.NoWrap
                    color: Theme.tooltipText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.tooltipFontSize
                    font.weight: Font.Medium
                }

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.shortcut !== ""
                    width: chord.implicitWidth + 8
                    height: chord.implicitHeight + 2
                    radius: 3
                    color: Theme.tooltipShortcutBackground

                    Text {
                        id: chord
                        anchors.centerIn: parent
                        text: root.shortcut
                        color: Theme.tooltipShortcutText
                        font.family: Theme.monoFamily
                        font.pixelSize: Theme.tooltipShortcutFontSize
                        font.bold: true
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
