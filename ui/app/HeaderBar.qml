import QtQuick
import Lumivale.Controls
import Lumivale.Client
import Lumivale.App

// The top bar of the pre-session screens. Dragging its background moves
// the window; the mark and name let the press through to it.
Rectangle {
    id: bar

    // On the sign-in screen: no sign-out entry, the collapse button does nothing.
    property bool signInScreen: false
    // Whether the platform keeps the window out of screen captures and shares.
    property bool hiddenFromCapture: WindowManager.canExcludeFromCapture

    height: Theme.headerHeight
    color: Theme.headerBackground

    DragArea {
        objectName: "headerDragArea"
        anchors.fill: parent
        onMoveRequested: WindowManager.startDragging()
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.headerBorder
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        enabled: false // the pointer goes to the bar

        ProductMark { anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Lumivale"
            color: Theme.darkText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }
        // Claims invisibility only where the platform keeps it; elsewhere it
        // says the HUD shows in shares. Its dot is steady: the screens behind
        // it sit idle for minutes and would redraw for every beat.
        Rectangle {
            id: pill
            readonly property color tone: bar.hiddenFromCapture ? Theme.greenBright : Theme.amberBright
            anchors.verticalCenter: parent.verticalCenter
            width: stealth.implicitWidth + 20
            height: 18
            radius: 9
            color: bar.hiddenFromCapture ? Theme.greenSoft : Theme.amberSoft
            border.width: 1
            border.color: bar.hiddenFromCapture ? Qt.rgba(0.06, 0.73, 0.51, 0.35) : Qt.rgba(0.96, 0.62, 0.04, 0.35)

            Rectangle {
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: pill.tone
            }
            Text {
                id: stealth
                objectName: "capturePill"
                x: 15
                anchors.verticalCenter: parent.verticalCenter
                text: bar.hiddenFromCapture ? "STEALTH" : "VISIBLE IN SHARES"
                color: pill.tone
                font.family: Theme.fontFamily
                font.pixelSize: 9
                font.weight: Font.Bold
                font.letterSpacing: 0.8
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        IconButton {
            objectName: "repositionButton"
            iconName: "move"
            tooltip: "Reposition Screen (" + (GlobalKeys.chips["bring-to-cursor"] || GlobalKeys.keyText("Ctrl+Shift+S")) + ")"
            onClicked: bar.signInScreen ? HudApp.positionPanelShown = true : HudApp.openScreenPosition()
        }
        IconButton {
            objectName: "collapseButton"
            iconName: HudApp.collapsed ? "maximize-2" : "minimize-2"
            tooltip: HudApp.collapsed && !bar.signInScreen ? "Expand HUD" : "Collapse to compact bar"
            onClicked: if (!bar.signInScreen) HudApp.toggleCollapsed()
        }
        IconButton {
            id: moreButton
            objectName: "moreButton"
            iconName: "ellipsis-vertical"
            // No label over the menu it has opened.
            tooltip: menu.visible ? "" : "More Options"
            onClicked: menu.visible = !menu.visible
        }
        IconButton {
            objectName: "closeButton"
            iconName: "x"
            tooltip: "Close HUD"
            onClicked: HudApp.closeWindow()
        }
    }

    Rectangle {
        id: menu
        objectName: "menu"
        visible: false
        z: 10
        width: Theme.menuWidth
        height: entries.implicitHeight + 8
        x: buttons.x + moreButton.x + moreButton.width - width
        y: bar.height - 4
        radius: Theme.radius
        color: Theme.menuBackground
        border.width: 1
        border.color: Theme.darkBorder

        Column {
            id: entries
            anchors.fill: parent
            anchors.margins: 4

            MenuEntry {
                width: parent.width
                text: "Web Dashboard"
                iconName: "external-link"
                onClicked: { menu.visible = false; HudApp.openWebDashboard() }
            }
            MenuEntry {
                width: parent.width
                visible: !bar.signInScreen
                text: "Unpair / Sign Out"
                iconName: "log-out"
                tone: Theme.rose
                onClicked: { menu.visible = false; HudApp.signOut() }
            }
        }
    }
}
