import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Answer

// The question being answered, the speech state while waiting for one, and
// the suggested answer as it streams in. The answer is written into
// panelState.blocks by whoever supplies it; everything else shown comes in
// through the properties. The panel's own state (copied, feedback, expanded)
// starts afresh each time it is created.
Rectangle {
    id: root

    property string question
    property bool generating
    property string sourceType
    // How long the answer took to start; empty when unknown.
    property string latency
    // The titles of the user's own stories the answer drew on.
    property var stories: []
    property string pauseStatus: "idle"
    // The question/answer history; the panel pages through it by index.
    property var history
    property int historyIndex: -1
    property int fontLevel
    // The keys shown on the paging and clearing chips, in the platform's words.
    property string previousKeys: "⌘←"
    property string nextKeys: "⌘→"
    property string clearKeys: "⌘⌫"
    readonly property AnswerPanelState panelState: panel

    signal clearRequested()
    signal previousRequested()
    signal nextRequested()
    signal dragRequested()

    implicitHeight: panel.expanded ? panel.expandedHeight : panel.maxHeight
    color: Theme.hudPanel
    radius: Theme.hudRadius
    border.width: 1
    border.color: Theme.hudBorder
    Accessible.role: Accessible.Pane
    Accessible.name: "Answer panel"

    AnswerPanelState {
        id: panel
        question: root.question
        generating: root.generating
        pauseStatus: root.pauseStatus
        history: root.history
        historyIndex: root.historyIndex
        fontLevel: root.fontLevel
        stories: root.stories
    }

    function toneColor(tone) {
        return tone === "amber" ? Theme.amberBright : tone === "cyan" ? Theme.cyan
             : tone === "purple" ? Theme.purple : tone === "green" ? Theme.greenBright : Theme.hudTextDim
    }
    function scrollToEnd() {
        if (root.generating)
            body.positionViewAtEnd()
    }
    // Every streamed piece brings the end back into view, even one that leaves the height alone.
    Connections {
        target: panel.blocks
        function onTextChanged() { root.scrollToEnd() }
    }

    // Header: paging, Clear, drag, expand, copy. Dragging its background moves the window.
    Item {
        id: header
        x: Theme.hudMargin
        y: Theme.hudMargin
        width: parent.width - 2 * Theme.hudMargin
        height: Theme.iconButtonSize

        DragArea {
            anchors.fill: parent
            onMoveRequested: root.dragRequested()
        }

        Row {
            spacing: 6
            HudButton {
                objectName: "previousQuestion"
                text: "←"
                chip: root.previousKeys
                enabled: panel.canGoPrevious
                tooltip: "Previous Question"
                tooltipShortcut: root.previousKeys
                tooltipSide: "top"
                onClicked: root.previousRequested()
            }
            // The badge sits beside the button, not in it: at the newest entry
            // "next" is disabled and faded, and the count must stay readable.
            Item {
                width: nextButton.width
                height: nextButton.height

                HudButton {
                    id: nextButton
                    objectName: "nextQuestion"
                    text: "→"
                    chip: root.nextKeys
                    enabled: panel.canGoNext
                    tooltip: "Next Question"
                    tooltipShortcut: root.nextKeys
                    tooltipSide: "top"
                    onClicked: root.nextRequested()
                }
                Rectangle {
                    objectName: "historyBadge"
                    visible: panel.badge > 0
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.rightMargin: -4
                    anchors.topMargin: -4
                    width: Math.max(16, badgeText.implicitWidth + 6)
                    height: 16
                    radius: 8
                    color: Theme.green
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: panel.badge
                        color: Theme.primaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 9
                        font.bold: true
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 4
            HudButton {
                text: "Clear"
                chip: root.clearKeys
                tooltip: "Clear Question & Answer"
                tooltipShortcut: root.clearKeys
                tooltipSide: "top"
                onClicked: root.clearRequested()
            }
            HudButton {
                iconName: "move"
                tooltip: "Drag Panel"
                tooltipSide: "top"

                DragArea {
                    anchors.fill: parent
                    onMoveRequested: root.dragRequested()
                }
            }
            HudButton {
                objectName: "expandButton"
                iconName: panel.expanded ? "minimize-2" : "maximize-2"
                tooltip: panel.expanded ? "Contract panel" : "Expand panel"
                tooltipSide: "top"
                onClicked: panel.toggleExpanded()
            }
            HudButton {
                objectName: "copyButton"
                iconName: panel.copy.copied ? "check" : "copy"
                tint: panel.copy.copied ? Theme.greenBright : Theme.hudText
                enabled: panel.canCopy
                tooltip: panel.copy.copied ? "Copied to clipboard!" : "Copy question & answer"
                tooltipSide: "top"
                onClicked: panel.copyAll()
            }
        }
    }

    // Only the blocks in view (and a screen's worth around them) exist as
    // items: a long answer would otherwise hold every block's laid-out text.
    ListView {
        id: body
        objectName: "answerBody"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.hudMargin
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: panel.blocks
        onContentHeightChanged: root.scrollToEnd()

        // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
        // qmllint disable unqualified
        delegate: AnswerBlockDelegate {
            panel: root.panelState
        }

        // The question, with the speech state while no answer is under way;
        // one of the two always shows, and something always follows it.
        header: Column {
            width: body.width
            bottomPadding: 10

            Rectangle {
                visible: panel.hasQuestion
                width: parent.width
                height: questionColumn.implicitHeight + 20
                radius: Theme.radius
                color: Theme.darkCard
                border.width: 1
                border.color: Theme.hudDivider

                Column {
                    id: questionColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 6
                    Item {
                        width: parent.width
                        height: Math.max(labelText.implicitHeight, pill.height)
                        Text {
                            id: labelText
                            anchors.verticalCenter: parent.verticalCenter
                            text: panel.questionIcon + " " + panel.questionLabel
                            color: Theme.hudTextDim
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.bold: true
                        }
                        Rectangle {
                            id: pill
                            objectName: "statusPill"
                            readonly property color tone: root.toneColor(panel.pillTone)
                            visible: panel.pillShown
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: pillText.implicitWidth + 16
                            height: 20
                            radius: 10
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.15)
                            border.width: 1
                            border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.4)
                            SequentialAnimation on opacity {
                                running: pill.visible && panel.pillPulsing
                                loops: Animation.Infinite
                                onRunningChanged: if (!running) pill.opacity = 1
                                NumberAnimation { to: 0.5; duration: 700 }
                                NumberAnimation { to: 1; duration: 700 }
                            }
                            Text {
                                id: pillText
                                anchors.centerIn: parent
                                text: panel.pillText
                                color: pill.tone
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Text {
                        objectName: "questionText"
                        width: parent.width
                        text: root.question
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.white
                        font.family: Theme.fontFamily
                        font.pixelSize: panel.questionSize
                        font.bold: true
                    }
                }
            }

            Row {
                visible: !panel.hasQuestion
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: "message-circle"
                    color: waitingText.color
                }
                Text {
                    id: waitingText
                    objectName: "waitingText"
                    text: panel.waitingText
                    color: root.toneColor(panel.waitingTone)
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.italic: true
                }
            }
        }

        footer: Column {
            width: body.width
            topPadding: body.count > 0 ? 10 : 0

            Rectangle {
                objectName: "caret"
                visible: root.generating
                width: 8
                height: panel.bodySize + 2
                color: Theme.amber
                SequentialAnimation on opacity {
                    running: root.generating
                    loops: Animation.Infinite
                    NumberAnimation { to: 0; duration: 500 }
                    NumberAnimation { to: 1; duration: 500 }
                }
            }

            Column {
                objectName: "placeholder"
                visible: !panel.hasAnswer && !root.generating
                width: parent.width
                topPadding: 40
                spacing: 10
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    name: "sparkles"
                    color: Theme.green
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "When an interviewer asks a question or you click Screenshot/Chat, structured STAR talking points will appear here instantly."
                    color: Theme.hudTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
        // qmllint enable unqualified
    }

    // Footer: where the answer came from, the helpful / not-helpful mark, copy.
    Item {
        id: footer
        x: Theme.hudMargin
        width: parent.width - 2 * Theme.hudMargin
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.hudMargin
        height: Theme.iconButtonSize

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.sourceType !== ""
                width: 6
                height: 6
                radius: 3
                color: Theme.green
            }
            Text {
                objectName: "sourceText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.sourceType !== "" ? root.sourceType : "Listening for speech..."
                font.italic: root.sourceType === ""
                color: Theme.hudTextDim
                font.family: Theme.fontFamily
                font.pixelSize: 11
            }
            Text {
                objectName: "latencyText"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.latency !== ""
                text: "· " + root.latency
                color: Theme.hudTextDim
                opacity: 0.8
                font.family: Theme.fontFamily
                font.pixelSize: 10
            }
            Text {
                objectName: "storiesText"
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.storiesText !== ""
                text: "· " + panel.storiesText
                // Up to the buttons on the right; a long title is cut.
                width: Math.max(0, Math.min(implicitWidth, footerButtons.x - x - 8))
                elide: Text.ElideRight
                color: Theme.greenBright
                font.family: Theme.fontFamily
                font.pixelSize: 11
            }
        }

        Row {
            id: footerButtons
            anchors.right: parent.right
            spacing: 4
            HudButton {
                objectName: "thumbsUp"
                iconName: "thumbs-up"
                tint: panel.feedback === "up" ? Theme.greenBright : Theme.hudTextDim
                tooltip: "Helpful answer"
                tooltipSide: "top"
                onClicked: panel.toggleFeedback("up")
            }
            HudButton {
                objectName: "thumbsDown"
                iconName: "thumbs-down"
                tint: panel.feedback === "down" ? Theme.rose : Theme.hudTextDim
                tooltip: "Not helpful"
                tooltipSide: "top"
                onClicked: panel.toggleFeedback("down")
            }
            HudButton {
                objectName: "footerCopy"
                iconName: panel.copy.copied ? "check" : "copy"
                tint: panel.copy.copied ? Theme.greenBright : Theme.hudTextDim
                tooltip: panel.copy.copied ? "Copied to clipboard!" : "Copy answer"
                tooltipSide: "top"
                onClicked: panel.copyAll()
            }
        }
    }
}
