import QtQuick
import Lumivale.Controls
import Lumivale.Client
import Lumivale.Answer

// The practice screen's top bar: badge, job title and the way to the live
// HUD on the left; drag handle, collapse and exit on the right. A press on
// its own background drags the window.
Rectangle {
    id: root

    property string jobTitle
    property bool collapsed

    signal switchToLiveClicked()
    signal collapseClicked()
    signal exitClicked()

    implicitHeight: 36
    radius: height / 2
    color: Theme.hudPanel
    border.width: 1
    border.color: Qt.rgba(Theme.purple.r, Theme.purple.g, Theme.purple.b, 0.3)
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Practice bar"

    DragArea {
        anchors.fill: parent
        onMoveRequested: WindowManager.startDragging()
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: badge.implicitWidth + 16
            height: 24
            radius: height / 2
            color: Theme.purpleSoft
            border.width: 1
            border.color: Qt.rgba(Theme.purple.r, Theme.purple.g, Theme.purple.b, 0.4)

            Row {
                id: badge
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.iconSizeSmall
                    height: Theme.iconSizeSmall
                    name: "sparkles"
                    color: Theme.purple
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Mock Practice"
                    color: Theme.purple
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Bold
                }
            }
        }
        Text {
            objectName: "jobTitleText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 240)
            text: root.jobTitle
            elide: Text.ElideRight
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMedium
            font.weight: Font.DemiBold
        }
        HudButton {
            objectName: "switchToLiveButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "radio"
            text: "Switch to Live HUD"
            tint: Theme.greenBright
            tooltip: "Switch to live stealth interview copilot"
            onClicked: root.switchToLiveClicked()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        HudButton {
            objectName: "dragHandle"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "grip-horizontal"
            tooltip: "Hold down to drag HUD"

            DragArea {
                anchors.fill: parent
                onMoveRequested: WindowManager.startDragging()
            }
        }
        HudButton {
            objectName: "collapseButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: root.collapsed ? "maximize-2" : "minimize-2"
            tooltip: root.collapsed ? "Expand practice HUD" : "Collapse practice HUD"
            onClicked: root.collapseClicked()
        }
        HudButton {
            objectName: "exitPracticeButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "log-out"
            text: "Exit Practice"
            tint: Theme.rose
            onClicked: root.exitClicked()
        }
    }
}
