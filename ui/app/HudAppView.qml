import QtQuick
import Lumivale.Controls
import Lumivale.App

// The whole window: the screen HudApp names, the header above the
// pre-session screens, and the panels over them.
Rectangle {
    id: root
    color: HudApp.view === "sign-in" ? Theme.nearBlack : Theme.frameBackground

    Component.onCompleted: HudApp.start()

    Shortcut {
        sequences: ["Ctrl+Shift+S"]
        context: Qt.ApplicationShortcut
        enabled: HudApp.view !== "live" && HudApp.view !== "practice"
        onActivated: HudApp.moveToCursorScreen()
    }

    LoadingScreen {
        anchors.fill: parent
        visible: HudApp.view === "loading"
    }

    Loader {
        anchors.fill: parent
        active: HudApp.view === "sign-in"
        sourceComponent: SignInScreen {}
    }

    Column {
        anchors.fill: parent
        visible: HudApp.view === "session-list" || HudApp.view === "connect"

        HeaderBar {
            id: header
            width: parent.width
            z: 2
        }
        ScreenSlot {
            width: parent.width
            height: parent.height - header.height
            visible: !HudApp.collapsed
            active: HudApp.view === "session-list"
            source: "qrc:/Lumivale/Sessions/SessionList.qml"
            title: "Session list"
        }
        ScreenSlot {
            width: parent.width
            height: parent.height - header.height
            visible: !HudApp.collapsed
            active: HudApp.view === "connect"
            source: "qrc:/Lumivale/Sessions/ConnectScreen.qml"
            title: "Connect: " + (HudApp.session.company_name || "Interview")
        }
    }

    PlaceholderScreen {
        anchors.fill: parent
        visible: HudApp.view === "live" || HudApp.view === "practice"
        title: HudApp.view === "practice" ? "Practice HUD: " + HudApp.jobTitle : "Live HUD: " + (HudApp.session.company_name || "Interview")
    }

    ScreenSlot {
        anchors.fill: parent
        active: HudApp.positionPanelShown && HudApp.view !== "loading"
        visible: active
        source: "qrc:/Lumivale/Position/ScreenPositionPanel.qml"
        title: "Screen & Position"
    }

    SignInQuestion {
        anchors.fill: parent
        visible: HudApp.signInQuestion
    }
}
