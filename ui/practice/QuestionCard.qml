import QtQuick
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Practice

// The current question: its place in the deck, the moves, regenerate,
// reading aloud and auto voice, and the question itself.
CardFrame {
    id: root

    required property PracticeSession practice

    Item {
        width: parent.width
        height: Theme.iconButtonSize

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                objectName: "questionCounter"
                text: "Question " + (root.practice.index + 1) + " of " + root.practice.questions.length
                color: Theme.purple
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
            }
            Row {
                spacing: 4
                Repeater {
                    model: root.practice.questions.length
                    delegate: Rectangle {
                        id: dot
                        required property int index
                        width: dot.index === root.practice.index ? 16 : 6 // qmllint disable unqualified
                        height: 6
                        radius: 3
                        color: dot.index === root.practice.index ? Theme.purple // qmllint disable unqualified
                             : dot.index < root.practice.index ? Theme.green : Theme.slateLine
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            HudButton {
                objectName: "previousButton"
                iconName: "chevron-left"
                tooltip: "Previous question"
                enabled: root.practice.hasPrevious
                onClicked: root.practice.previousQuestion()
            }
            HudButton {
                objectName: "nextButton"
                iconName: "chevron-right"
                tooltip: "Next question"
                enabled: root.practice.hasNext
                onClicked: root.practice.nextQuestion()
            }
            HudButton {
                objectName: "regenerateButton"
                iconName: root.practice.generating ? "" : "refresh-cw"
                tooltip: "Regenerate new questions"
                enabled: !root.practice.generating
                onClicked: root.practice.regenerate()
                Spinner {
                    anchors.centerIn: parent
                    visible: root.practice.generating
                    width: Theme.iconSizeSmall
                    height: Theme.iconSizeSmall
                    color: Theme.hudText
                }
            }
            HudButton {
                objectName: "readAloudButton"
                iconName: "volume-2"
                text: root.practice.speaking ? "Speaking..." : "Play Voice"
                tint: Theme.purple
                highlighted: root.practice.speaking
                tooltip: root.practice.speaking ? "Stop speaking question" : "Read question aloud"
                opacity: speakingBeat.low ? 0.5 : 1
                onClicked: root.practice.toggleReading()
                PulseBeat {
                    id: speakingBeat
                    interval: 600
                    running: root.practice.speaking
                }
            }
            HudButton {
                objectName: "autoVoiceButton"
                iconName: root.practice.autoVoice ? "volume-2" : "volume-x"
                tint: root.practice.autoVoice ? Theme.purple : Theme.hudTextDim
                tooltip: root.practice.autoVoice ? "Auto-voice enabled on new question" : "Auto-voice muted"
                onClicked: root.practice.toggleAutoVoice()
            }
        }
    }

    Text {
        objectName: "questionText"
        readonly property string quote: "<font color=\"" + Theme.purple + "\">%1</font>"
        width: parent.width
        // Styled only for the purple quotation marks: the question itself is escaped.
        textFormat: Text.StyledText
        text: root.practice.currentQuestion !== ""
              ? quote.arg("\u201C") + root.practice.currentQuestion.replace(/&/g, "&amp;").replace(/</g, "&lt;") + quote.arg("\u201D")
              : "Loading question..."
        wrapMode: Text.Wrap
        color: Theme.white
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontLarge
        font.weight: Font.DemiBold
        lineHeight: 1.2
    }
}
