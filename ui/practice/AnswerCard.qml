import QtQuick
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Sessions
import Lumivale.Practice

// The answer: spoken into the microphone or typed, with the listening
// state, and the requests for the ideal answer and the evaluation.
CardFrame {
    id: root

    required property PracticeSession practice

    Item {
        width: parent.width
        height: heading.implicitHeight

        Text {
            id: heading
            text: "Your Answer (Speak or Type)"
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMedium
            font.weight: Font.Bold
        }
        Row {
            id: listeningRow
            objectName: "listeningState"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.practice.listening || root.practice.pauseDetected
            spacing: 6

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.practice.pauseDetected
                width: 8
                height: 8
                radius: 4
                color: Theme.rose
            }
            Text {
                id: listeningText
                text: root.practice.pauseDetected ? "Pause detected · submitting in 2s..."
                                                  : "Listening... (pause 2s to submit)"
                color: root.practice.pauseDetected ? Theme.amber : Theme.rose
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
            opacity: listeningBeat.low ? 0.4 : 1

            PulseBeat {
                id: listeningBeat
                running: listeningRow.visible
            }
        }
    }

    FormTextArea {
        id: answerArea
        objectName: "answerArea"
        width: parent.width
        rows: 7
        text: root.practice.answerText
        placeholderText: "Click 'Speak Answer' to talk into your mic, or type your practice response following the STAR framework..."
        accessibleName: "Your answer"
        // The HUD is dark whatever the system's scheme.
        color: Theme.hudText
        fieldColor: Theme.codeBackground
        lineColor: Theme.darkBorder
        onTextChanged: root.practice.answerText = text
    }

    Rectangle {
        objectName: "recognitionAlert"
        visible: root.practice.alertText !== ""
        width: parent.width
        height: alertRow.implicitHeight + 16
        radius: Theme.radius
        color: Theme.amberSoft
        border.width: 1
        border.color: Theme.amber

        Row {
            id: alertRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20
            spacing: 8
            Icon {
                width: Theme.iconSizeSmall
                height: Theme.iconSizeSmall
                name: "circle-alert"
                color: Theme.amber
            }
            Text {
                width: parent.width - Theme.iconSizeSmall - Theme.iconButtonSize - 16
                text: root.practice.alertText
                wrapMode: Text.Wrap
                color: Theme.hudText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
            HudButton {
                iconName: "x"
                tooltip: "Dismiss"
                onClicked: root.practice.dismissAlert()
            }
        }
    }

    Item {
        width: parent.width
        height: Theme.iconButtonSize + 4

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            HudButton {
                objectName: "speakButton"
                iconName: root.practice.listening ? "mic-off" : "mic"
                text: root.practice.listening ? "Stop Mic" : "Speak Answer"
                tint: root.practice.listening ? Theme.rose : Theme.greenBright
                highlighted: true
                // On the listening mark's beat, so both change in the same frame.
                opacity: root.practice.listening && listeningBeat.low ? 0.6 : 1
                onClicked: root.practice.toggleListening()
            }
            HudButton {
                objectName: "clearButton"
                visible: root.practice.answerText !== ""
                text: "Clear"
                onClicked: root.practice.clearAnswer()
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            HudButton {
                objectName: "idealButton"
                iconName: root.practice.idealLoading ? "" : "sparkles"
                text: root.practice.idealShown ? "Hide Ideal" : "Show Ideal"
                tint: Theme.purple
                tooltip: "See an ideal 10/10 model answer"
                onClicked: root.practice.toggleIdeal()
                Spinner {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.practice.idealLoading
                    width: Theme.iconSizeSmall
                    height: Theme.iconSizeSmall
                    color: Theme.purple
                }
            }
            HudButton {
                objectName: "evaluateButton"
                iconName: root.practice.evaluating ? "" : "award"
                text: root.practice.evaluating ? "Scoring..." : "Evaluate (STAR)"
                tint: Theme.greenBright
                highlighted: true
                enabled: !root.practice.evaluating && root.practice.answerText.trim() !== ""
                onClicked: root.practice.evaluate()
                Spinner {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.practice.evaluating
                    width: Theme.iconSizeSmall
                    height: Theme.iconSizeSmall
                    color: Theme.greenBright
                }
            }
        }
    }
}
