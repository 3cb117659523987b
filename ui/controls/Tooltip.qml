import QtQml
import QtQuick
import Lumivale.Controls

// The hover label of the control it is put into. It appears after a short
// delay, above everything in the window, and lets the pointer through.
Item {
    id: root

    property string text
    // Optional key chord, drawn as a small chip after the text.
    property string shortcut
    // "bottom", "top", "left" or "right" of the control.
    property string side: "bottom"
    readonly property bool shown: bubble.visible
    readonly property Item bubble: bubble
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
        onTriggered: bubble.place(TooltipPlacement.topLeft(root.mapToItem(bubble.parent, 0, 0, root.width, root.height), Qt.size(bubble.width, bubble.height), root.side, Qt.rect(0, 0, bubble.parent.width, bubble.parent.height)))
    }

    Rectangle {
        id: bubble

        function place(point) { x = point.x; y = point.y; visible = true }

        parent: root.Window.window ? root.Window.window.contentItem : root
        visible: false
        z: Theme.tooltipZ
        width: row.implicitWidth + 16
        height: row.implicitHeight + 8
        radius: Theme.tooltipRadius
        color: Theme.tooltipBackground
        border.width: 1
        border.color: Theme.tooltipBorder

        Connections {
            target: root
            function onWantedChanged() { if (!root.wanted) bubble.visible = false }
        }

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
