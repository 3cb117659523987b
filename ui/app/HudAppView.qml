import QtQuick
import QtQml
import QtQml.Models
import Lumivale.Controls
import Lumivale.App
import Lumivale.Sessions
import Lumivale.Position

// The whole window: the screen HudApp names, the header above the
// pre-session screens, and the panels over them.
Rectangle {
    id: root

    readonly property bool inSession: HudApp.view === "live" || HudApp.view === "practice"

    color: HudApp.view === "live" ? "transparent" : HudApp.view === "sign-in" ? Theme.nearBlack : Theme.frameBackground

    Component.onCompleted: HudApp.start()

    Shortcut {
        sequences: ["Ctrl+Shift+S"]
        context: Qt.ApplicationShortcut
        enabled: !root.inSession
        onActivated: HudApp.moveToCursorScreen()
    }

    Loader {
        anchors.fill: parent
        active: HudApp.view === "loading"
        sourceComponent: LoadingScreen {}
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
        Loader {
            objectName: "sessionListSlot"
            width: parent.width
            height: parent.height - header.height
            // An inactive slot takes no room in the column.
            visible: active && !HudApp.collapsed
            active: HudApp.view === "session-list"
            sourceComponent: SessionList {
                token: HudApp.token
                refreshCounter: HudApp.refreshCounter
                tokenCheckError: HudApp.tokenCheckError
                tokenChecking: HudApp.tokenChecking
                onStartSession: (sessionId, record) => HudApp.startSession(record)
                onRetryTokenCheck: HudApp.retryTokenCheck()
            }
        }
        Loader {
            objectName: "connectSlot"
            width: parent.width
            height: parent.height - header.height
            visible: active && !HudApp.collapsed
            active: HudApp.view === "connect"
            // By address, so that it is compiled when first shown, not with this file.
            source: "AppConnectScreen.qml"
        }
    }

    // A practice screen lives from opening to closing: its state is lost on
    // any way out, and the next one starts from the default deck.
    Loader {
        objectName: "practiceSlot"
        anchors.fill: parent
        active: HudApp.view === "practice"
        // By address, so that it is compiled when first shown, not with this file.
        source: "AppPracticeHud.qml"
    }

    // The live HUD owns its engine from open to close: HudApp hands it the
    // session once, at its opening, and takes its exits.
    Loader {
        objectName: "liveSlot"
        anchors.fill: parent
        active: HudApp.view === "live"
        // By address, so that it is compiled when first shown, not with this file.
        source: "AppLiveHud.qml"
    }

    // During a session the panel sits on a veil over the HUD.
    Rectangle {
        anchors.fill: parent
        visible: root.inSession && HudApp.positionPanelShown
        color: Theme.veil60
    }

    // Before a session the panel's choices live as long as the pre-session
    // screens, so it keeps its chosen position between openings; during one
    // each opening starts afresh. The panel itself exists only while shown:
    // its controls are not worth their memory behind the session list.
    Instantiator {
        id: positionState
        active: HudApp.view !== "loading" && (HudApp.positionPanelShown || !root.inSession)
        delegate: ScreenPositionState {
            windowManager: WindowManager
        }
    }
    Loader {
        objectName: "positionSlot"
        anchors.centerIn: parent
        width: root.inSession ? Math.min(parent.width, Theme.windowWidth) : parent.width
        height: root.inSession ? Math.min(parent.height, Theme.windowHeight) : parent.height
        active: HudApp.positionPanelShown && positionState.object !== null
        sourceComponent: ScreenPositionPanel {
            // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
            state: positionState.object as ScreenPositionState // qmllint disable unqualified
            onClosed: HudApp.positionPanelShown = false
        }
    }

    Loader {
        anchors.fill: parent
        active: HudApp.signInQuestion
        sourceComponent: SignInQuestion {}
    }
}
