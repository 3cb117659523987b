import QtQuick
import Lumivale.Client
import Lumivale.Answer
import Lumivale.Live

// The answer panel as the live HUD shows it: the engine's question, answer
// and history, and the engine's paging and clearing. The answer goes from the
// engine to the panel's blocks in C++ (LiveAnswerFeed), never through here.
AnswerPanel {
    id: root
    property LiveHud hud

    question: hud.session.currentQuestion
    generating: hud.session.isGenerating
    sourceType: hud.session.sourceType
    latency: hud.session.answerLatency
    stories: hud.session.answerStories
    pauseStatus: hud.session.pauseStatus
    history: hud.session.qaHistory
    historyIndex: hud.session.currentQAIndex
    fontLevel: hud.settings.fontLevel
    previousKeys: GlobalKeys.chips["previous"] || GlobalKeys.keyText("Ctrl+Left")
    nextKeys: GlobalKeys.chips["next"] || GlobalKeys.keyText("Ctrl+Right")
    clearKeys: GlobalKeys.chips["clear-answer"] || GlobalKeys.keyText("Ctrl+Backspace")
    onClearRequested: hud.session.clearAnswer()
    onPreviousRequested: hud.session.goToPrevQA()
    onNextRequested: hud.session.goToNextQA()
    onDragRequested: WindowManager.startDragging()

    LiveAnswerFeed {
        session: root.hud.session
        blocks: root.panelState.blocks
    }
}
