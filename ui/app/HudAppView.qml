import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.App

// The whole window: the screen HudApp names, the header above the
// pre-session screens, and the panels over them.
Rectangle {
    id: root
    color: HudApp.view === "live" ? "transparent" : HudApp.view === "sign-in" ? Theme.nearBlack : Theme.frameBackground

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
        visible: HudApp.view === "practice"
        title: "Practice HUD: " + HudApp.jobTitle
    }

    // The live HUD, from its own module: HudApp hands it the session and takes its exits.
    Loader {
        id: liveHud
        anchors.fill: parent
        active: HudApp.view === "live"
        onActiveChanged: if (active) setSource("qrc:/Lumivale/Live/LiveHud.qml", {
            token: HudApp.token, sessionId: HudApp.session.id || "",
            meetingOutput: HudApp.meetingAudio ? HudApp.meetingAudio.id : "", collapsed: HudApp.collapsed })
    }
    Binding { target: liveHud.item; property: "collapsed"; value: HudApp.collapsed; when: liveHud.item !== null }
    Connections {
        target: liveHud.item
        ignoreUnknownSignals: true
        function onCollapseToggled() { HudApp.toggleCollapsed() }
        function onSignOutRequested() { HudApp.signOut() }
        function onBackToMenuRequested() { HudApp.backToMenu() }
        function onScreenPositionRequested() { HudApp.openScreenPosition() }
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
