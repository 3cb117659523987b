import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Client
import Lumivale.Realtime
import Lumivale.Permissions
import Lumivale.Answer
import Lumivale.Live

// The HUD of a live call: the control bar, the answer and transcript panels,
// the ask dialog, the toast and the click-through button over a transparent
// window. It owns one engine from opening to closing.
Item {
    id: hud

    property string token
    property string sessionId
    // The output whose sound is the meeting's audio; empty for none.
    property string meetingOutput
    property bool collapsed
    // The engine; made at opening unless one is handed in.
    property RealAudioSession session

    readonly property HudViewSettings settings: viewSettings
    readonly property ToastSlot toast: toastSlot
    property bool answerShown: true
    property bool askShown: false
    property bool optionsOpen: false
    property bool autoAnswer: true
    property bool clickThrough: false
    // While a new system-wide key is recorded, the window's own table stands aside.
    property bool recordingKeys: false
    property bool hiddenFromCapture: WindowManager.canExcludeFromCapture

    signal collapseToggled()
    signal signOutRequested()
    signal backToMenuRequested()
    signal screenPositionRequested()

    HudViewSettings {
        id: viewSettings
    }
    ToastSlot {
        id: toastSlot
    }
    HudShortcuts {
        enabled: !hud.recordingKeys
        onActivated: (action) => hud.runShortcut(action)
    }
    // The same actions by their names, asked for while another program has
    // the keyboard: a system-wide key, or `lumivale-desktop --action`.
    Connections {
        target: GlobalKeys
        function onTriggered(action) { hud.runAction(action) }
    }
    MeetingAudioPicker {
        id: picker
        onChosen: (outputId) => hud.session.chooseMeetingAudio(outputId)
        onDismissed: hud.session.cancelMeetingAudioChoice()
        onUnavailable: hud.session.cancelMeetingAudioChoice()
        onNoOutputs: hud.session.cancelMeetingAudioChoice()
    }
    Connections {
        target: hud.session
        function onMeetingAudioChoiceRequested() { picker.open() }
    }
    Binding {
        target: hud.session
        property: "selectedLanguage"
        value: viewSettings.language
        when: hud.session !== null
    }

    Component.onCompleted: {
        if (!session)
            session = LiveSessionFactory.create(token, sessionId, viewSettings.language, meetingOutput, hud)
        WindowManager.resizeWindow(Theme.hudWidth, Theme.hudHeight)
        applyWindowSize()
    }
    Component.onDestruction: {
        if (clickThrough)
            WindowManager.setSelectiveClickThrough(false, [])
        // The screens after the HUD draw the whole window.
        WindowManager.setDrawnArea([])
    }
    // Only what is drawn is left of the window where nothing blends it with the screen beneath.
    DrawnArea {
        items: [controlBar, askDialog, answerLoader, transcriptPanel, optionsMenu, toastPill, clickThroughButton, pickerDialog]
        onRectsChanged: WindowManager.setDrawnArea(rects)
    }
    onCollapsedChanged: {
        applyWindowSize()
        // Text typed but not sent stays while the dialog is closed, unless the HUD collapses.
        if (collapsed)
            askDialog.clear()
    }

    function applyWindowSize() {
        WindowManager.resizeWindow(Theme.hudWidth, collapsed ? Theme.hudCollapsedHeight : Theme.hudHeight)
    }

    function runShortcut(action) {
        switch (action) {
        case HudShortcuts.ToggleAnswer: runAction("answer"); break
        case HudShortcuts.Screenshot: runAction("screenshot"); break
        case HudShortcuts.ToggleAsk: runAction("ask"); break
        case HudShortcuts.ClearTranscript: runAction("clear-transcript"); break
        case HudShortcuts.ClearAnswer: runAction("clear-answer"); break
        case HudShortcuts.PreviousQuestion: runAction("previous"); break
        case HudShortcuts.NextQuestion: runAction("next"); break
        }
    }

    // The HUD's part of the action table; the shell moves and hides the window itself.
    function runAction(name) {
        switch (name) {
        case "answer": answerShown = !answerShown; break
        case "screenshot": screenshot(); break
        case "ask": askShown = !askShown; break
        case "clear-transcript": session.clearTranscripts(); toastSlot.show("Transcript cleared"); break
        case "clear-answer": session.clearAnswer(); toastSlot.show("Answer cleared"); break
        case "previous": session.goToPrevQA(); break
        case "next": session.goToNextQA(); break
        case "click-through": setClickThrough(!clickThrough); break
        }
    }

    function screenshot() {
        answerShown = true
        toastSlot.show("📸 Capturing screen & analyzing coding problem...")
        if (!session.solveCodingScreen(viewSettings.language))
            toastSlot.show(HudRules.captureFailedToast(session.screenCaptureError))
    }

    function askQuestion(text) {
        answerShown = true
        session.askQuestion(text, "Chat")
        askShown = false
    }

    function enableMicrophone() {
        session.startRealAudio()
        WindowManager.openPrivacySettings("microphone")
    }

    function setClickThrough(on) {
        if (on === clickThrough)
            return
        clickThrough = on
        if (on) {
            measureDelay.restart()
        } else {
            measureDelay.stop()
            WindowManager.setSelectiveClickThrough(false, [])
        }
    }
    // Measured 60 ms after the button appears, then again each time it
    // moves (a toast pushes it down): clicks outside the area pass through.
    Timer {
        id: measureDelay
        interval: 60
        onTriggered: hud.sendClickableArea()
    }
    DrawnArea {
        items: [clickThroughButton]
        overlays: false
        onRectsChanged: if (hud.clickThrough && !measureDelay.running) hud.sendClickableArea()
    }
    function sendClickableArea() {
        const area = clickThroughButton.mapToItem(hud, 0, 0, clickThroughButton.width, clickThroughButton.height)
        WindowManager.setSelectiveClickThrough(true, [HudRules.clickableArea(area.x, area.y, area.width, area.height)])
    }

    // Leaving the HUD: click-through off and the pre-session size, before HudApp sizes its screens.
    function close() {
        setClickThrough(false)
        WindowManager.resizeWindow(Theme.windowWidth, Theme.windowHeight)
    }
    function endSession() {
        if (sessionId !== "")
            ApiClient.completeLiveSession(sessionId, token, controlBar.clock.elapsedMs(),
                HudRules.sessionTranscript(session.transcriptList, session.qaHistory, session.currentQuestion, session.fullAnswer),
                HudRules.suggestions(session.qaHistory))
        setClickThrough(false)
        WindowManager.resizeWindow(Theme.windowWidth, 640)
        backToMenuRequested()
    }
    function signOut() {
        close()
        signOutRequested()
    }

    // A press anywhere but on the menu and its button closes the options menu.
    MouseArea {
        anchors.fill: parent
        enabled: hud.optionsOpen
        z: 5
        onPressed: (mouse) => {
            const onButton = controlBar.optionsButton.contains(controlBar.optionsButton.mapFromItem(hud, mouse.x, mouse.y))
            const onMenu = optionsMenu.contains(optionsMenu.mapFromItem(hud, mouse.x, mouse.y))
            if (!onButton && !onMenu)
                hud.optionsOpen = false
            mouse.accepted = false
        }
    }

    Item {
        id: page
        anchors.fill: parent
        anchors.margins: 12
        opacity: viewSettings.opacity
        scale: viewSettings.scale
        transformOrigin: Item.Top

        ControlBar {
            id: controlBar
            objectName: "controlBar"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(1040, parent.width)
            session: hud.session
            answerShown: hud.answerShown
            askShown: hud.askShown
            optionsOpen: hud.optionsOpen
            collapsed: hud.collapsed
            fontSize: viewSettings.baseFontSize - 1
            answerKeys: GlobalKeys.chips["answer"] || GlobalKeys.keyText("Ctrl+Return")
            screenshotKeys: GlobalKeys.chips["screenshot"] || GlobalKeys.keyText("Ctrl+Shift+S")
            askKeys: GlobalKeys.chips["ask"] || GlobalKeys.keyText("Ctrl+K")
            onDragRequested: WindowManager.startDragging()
            onSharedAudioClicked: hud.session.toggleSharedAudio()
            onMicClicked: hud.session.micError !== undefined ? hud.enableMicrophone() : hud.session.toggleMic()
            onAnswerClicked: hud.answerShown = !hud.answerShown
            onScreenshotClicked: hud.screenshot()
            onChatClicked: hud.askShown = !hud.askShown
            onCollapseClicked: hud.collapseToggled()
            onOptionsClicked: hud.optionsOpen = !hud.optionsOpen
            onEndClicked: hud.endSession()
        }

        Item {
            id: panels
            objectName: "panels"
            visible: !hud.collapsed
            anchors.top: controlBar.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(1040, parent.width)

            Column {
                id: leftColumn
                width: Math.min(680, panels.width - 16 - 360)
                spacing: 12

                AskDialog {
                    id: askDialog
                    objectName: "askDialog"
                    width: parent.width
                    visible: hud.askShown && !hud.collapsed
                    onSubmitted: (question) => hud.askQuestion(question)
                    onCloseRequested: hud.askShown = false
                }

                // Made afresh each time it is shown, so its own state starts over.
                Loader {
                    id: answerLoader
                    objectName: "answerLoader"
                    readonly property bool wanted: hud.answerShown && !hud.collapsed
                    visible: wanted
                    readonly property AnswerPanel panel: item as AnswerPanel
                    width: parent.width
                    height: panel && panel.panelState.expanded ? panel.panelState.expandedHeight
                          : Math.max(480, Math.min(620, panels.height - (askDialog.visible ? askDialog.height + 12 : 0)))
                    onWantedChanged: load()
                    Component.onCompleted: load()
                    function load() {
                        if (wanted)
                            setSource("LiveAnswerPanel.qml", { hud: hud })
                        else
                            source = ""
                    }
                }
            }

            TranscriptPanel {
                id: transcriptPanel
                objectName: "transcriptPanel"
                anchors.right: parent.right
                width: 360
                height: Math.max(480, Math.min(620, panels.height))
                session: hud.session
                settings: viewSettings
            }
        }

        // Made as it opens and gone as it closes: its rows are not worth
        // their memory through a whole call.
        Loader {
            id: optionsMenu
            active: hud.optionsOpen
            z: 6
            // 8 px below the options button, its right edge on the button's, placed as it opens.
            onLoaded: {
                const corner = controlBar.optionsButton.mapToItem(page, controlBar.optionsButton.width, controlBar.optionsButton.height)
                x = corner.x - item.width
                y = corner.y + 8
            }
            // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
            // qmllint disable unqualified
            sourceComponent: OptionsMenu {
                objectName: "optionsMenu"
                maxHeight: hud.height * 0.85
                settings: viewSettings
                token: hud.token
                clickThrough: hud.clickThrough
                hiddenFromCapture: hud.hiddenFromCapture
                autoAnswer: hud.autoAnswer
                onAutoAnswerChanged: hud.autoAnswer = autoAnswer
                onDashboardClicked: { hud.optionsOpen = false; WindowManager.openExternalUrl(ApiClient.webBaseUrl + "/dashboard") }
                onPrivateClicked: hud.setClickThrough(!hud.clickThrough)
                onEditClicked: { hud.optionsOpen = false; toastSlot.show("Session context & prompt settings") }
                onRepositionClicked: { hud.optionsOpen = false; hud.screenPositionRequested() }
                onSignOutClicked: hud.signOut()
                onRecordingKeysChanged: hud.recordingKeys = recordingKeys
                Component.onDestruction: hud.recordingKeys = false
            }
            // qmllint enable unqualified
        }
    }

    Toast {
        id: toastPill
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56
        z: 7
        text: toastSlot.text
    }

    ClickThroughButton {
        id: clickThroughButton
        objectName: "clickThroughButton"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56 + (toastSlot.text !== "" ? 42 : 0)
        z: 7
        visible: hud.clickThrough
        onClicked: hud.setClickThrough(false)
    }

    MeetingAudioPickerDialog {
        id: pickerDialog
        anchors.fill: parent
        z: 8
        picker: picker
    }
}
