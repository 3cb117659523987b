import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Realtime
import Lumivale.Answer
import Lumivale.Live

// The pill of controls at the top of the HUD. It shows the engine's audio
// and connection state and the HUD's toggles, and reports clicks; dragging
// its own background moves the window.
Rectangle {
    id: root

    required property RealAudioSession session
    property bool answerShown
    property bool askShown
    property bool optionsOpen
    property bool collapsed
    property real fontSize: 12
    // The keys the chips show, in the platform's words.
    property string answerKeys: "⌘↵"
    property string screenshotKeys: "⌘⇧S"
    property string askKeys: "⌘K"
    readonly property Item optionsButton: optionsToggle
    readonly property SessionClock clock: timer.clock

    signal dragRequested()
    signal sharedAudioClicked()
    signal micClicked()
    signal answerClicked()
    signal screenshotClicked()
    signal chatClicked()
    signal collapseClicked()
    signal optionsClicked()
    signal endClicked()

    implicitHeight: 48
    radius: height / 2
    color: Theme.hudPanel
    border.width: 1
    border.color: Theme.hudBorder
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Control bar"

    DragArea {
        anchors.fill: parent
        onMoveRequested: root.dragRequested()
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        HudButton {
            objectName: "sharedAudioButton"
            iconName: "monitor"
            tint: root.session.isSharedAudioActive ? Theme.rose : Theme.hudText
            highlighted: root.session.isSharedAudioActive
            tooltip: root.session.isSharedAudioActive ? "Shared Audio: Listening live (Click to stop)" : "Shared Audio: Stopped (Click to share audio)"
            onClicked: root.sharedAudioClicked()
            // Steady while the call is quiet; it beats only while speech is heard,
            // so a listening HUD draws nothing between the clock's ticks.
            Rectangle {
                id: sharedAudioDot
                objectName: "sharedAudioDot"
                visible: root.session.isSharedAudioActive
                anchors.right: parent.right
                anchors.top: parent.top
                width: 8
                height: 8
                radius: 4
                color: Theme.rose
                opacity: sharedAudioBeat.low ? 0.3 : 1
                PulseBeat {
                    id: sharedAudioBeat
                    running: sharedAudioDot.visible && root.session.isSpeaking
                }
            }
        }

        HudButton {
            objectName: "micButton"
            readonly property bool failed: root.session.micError !== undefined
            iconName: root.session.isMicActive || failed ? "mic" : "mic-off"
            iconSize: root.session.isSpeaking && !failed ? 15.4 : 14
            tint: failed ? Theme.amber : !root.session.isMicActive ? Theme.rose : root.session.isSpeaking ? Theme.greenBright : Theme.hudText
            tooltip: failed ? "Microphone error: " + root.session.micError
                   : root.session.isMicActive ? "Microphone: Active (Click to mute)" : "Microphone: Muted (Click to unmute)"
            onClicked: root.micClicked()
            Rectangle {
                id: micDot
                objectName: "micDot"
                visible: root.session.isSpeaking && root.session.isMicActive
                anchors.right: parent.right
                anchors.top: parent.top
                width: 6
                height: 6
                radius: 3
                color: Theme.greenBright
                opacity: micBeat.low ? 0.3 : 1
                PulseBeat {
                    id: micBeat
                    running: micDot.visible
                }
            }
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 20
            color: Theme.hudDivider
        }

        HudButton {
            objectName: "answerButton"
            text: "Answer"
            chip: root.answerKeys
            iconName: "sparkles"
            fontSize: root.fontSize
            highlighted: root.answerShown
            tint: root.answerShown ? Theme.greenBright : Theme.hudText
            tooltip: "Toggle Answer Panel"
            tooltipShortcut: root.answerKeys
            onClicked: root.answerClicked()
        }
        HudButton {
            objectName: "screenshotButton"
            text: "Screenshot"
            chip: root.screenshotKeys
            iconName: "camera"
            fontSize: root.fontSize
            tooltip: "Capture Screen / Snip"
            tooltipShortcut: root.screenshotKeys
            onClicked: root.screenshotClicked()
        }
        HudButton {
            objectName: "chatButton"
            text: "Chat"
            chip: root.askKeys
            iconName: "message-square"
            fontSize: root.fontSize
            highlighted: root.askShown
            tint: root.askShown ? Theme.greenBright : Theme.hudText
            tooltip: "Manual Chat / Question Input"
            tooltipShortcut: root.askKeys
            onClicked: root.chatClicked()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Row {
            objectName: "connectionIndicator"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            rightPadding: 6
            readonly property string toneName: HudRules.connectionTone(root.session.connectionState)
            readonly property color tone: toneName === "green" ? Theme.greenBright : toneName === "rose" ? Theme.rose : Theme.amber
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 4
                color: parent.tone
            }
            Text {
                objectName: "connectionText"
                anchors.verticalCenter: parent.verticalCenter
                text: HudRules.connectionText(root.session.connectionState, root.session.reconnectAttempt,
                                              root.session.connectionRefusalCode, root.session.connectionRefusal)
                color: parent.tone
                font.family: Theme.fontFamily
                font.pixelSize: 11
                Accessible.role: Accessible.StaticText
                Accessible.name: "Connection: " + text
            }
        }

        HudButton {
            iconName: "move"
            tooltip: "Drag HUD"

            DragArea {
                anchors.fill: parent
                onMoveRequested: root.dragRequested()
            }
        }
        HudButton {
            objectName: "collapseButton"
            iconName: root.collapsed ? "maximize-2" : "minimize-2"
            tooltip: root.collapsed ? "Expand panels" : "Minimize panels"
            onClicked: root.collapseClicked()
        }
        SessionTimer {
            id: timer
            objectName: "sessionTimer"
        }
        HudButton {
            id: optionsToggle
            objectName: "optionsButton"
            iconName: "sliders-horizontal"
            highlighted: root.optionsOpen
            tint: root.optionsOpen ? Theme.greenBright : Theme.hudText
            tooltip: "Options & Settings"
            onClicked: root.optionsClicked()
        }
        HudButton {
            objectName: "endButton"
            text: "End"
            fontSize: root.fontSize
            highlighted: true
            tint: Theme.rose
            tooltip: "End Interview Session"
            onClicked: root.endClicked()
        }
    }
}
