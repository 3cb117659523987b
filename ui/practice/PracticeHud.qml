import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Client
import Lumivale.Practice

// The mock-interview screen: the top bar over the question and answer cards
// on the left and the ideal answer and scorecard on the right, on a
// near-black window. It owns one practice session from opening to closing;
// every way out ends its reading and listening.
Rectangle {
    id: hud

    property string token
    property string sessionId
    property string jobTitle
    property bool collapsed: false
    readonly property PracticeSession practice: session

    signal backToMenuRequested()
    signal switchToLiveRequested()

    color: Theme.darkBackground
    radius: Theme.hudRadius

    PracticeSession {
        id: session
        api: ApiClient
        devices: PracticeDevices
        token: hud.token
        sessionId: hud.sessionId
        jobTitle: hud.jobTitle
    }

    Component.onCompleted: {
        WindowManager.resizeWindow(Theme.hudWidth, Theme.hudHeight)
        applyWindowSize()
        session.open()
    }
    onCollapsedChanged: applyWindowSize()

    function applyWindowSize() {
        WindowManager.resizeWindow(Theme.hudWidth, collapsed ? Theme.hudCollapsedHeight : Theme.hudHeight)
    }
    // Leaving: the pre-session size before HudApp sizes its screens.
    function leave() {
        WindowManager.resizeWindow(Theme.windowWidth, Theme.windowHeight)
    }
    function exitPractice() {
        session.saveAndClose()
        leave()
        backToMenuRequested()
    }
    function switchToLive() {
        session.close()
        leave()
        switchToLiveRequested()
    }

    Column {
        id: content
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 24, 1040)
        spacing: 12

        PracticeTopBar {
            width: parent.width
            jobTitle: hud.jobTitle
            collapsed: hud.collapsed
            onCollapseClicked: hud.collapsed = !hud.collapsed
            onSwitchToLiveClicked: hud.switchToLive()
            onExitClicked: hud.exitPractice()
        }

        Row {
            objectName: "practiceBody"
            visible: !hud.collapsed
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            Column {
                width: Math.min(560, content.width - 460 - 16)
                spacing: 12

                QuestionCard {
                    width: parent.width
                    practice: session
                }
                AnswerCard {
                    width: parent.width
                    practice: session
                }
            }

            Column {
                width: 460
                spacing: 12

                IdealPanel {
                    width: parent.width
                    practice: session
                    visible: session.idealShown && (session.idealAnswer !== "" || session.idealUnavailable)
                }
                Scorecard {
                    width: parent.width
                    practice: session
                    height: Math.max(480, implicitHeight)
                }
            }
        }
    }
}
