import QtQuick
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Practice

// The STAR scorecard: the score pill, the parts of the breakdown that came,
// the coach's feedback, and the way on to the next question. When no
// evaluation came it says so, offers a retry and general tips, and shows no score.
CardFrame {
    id: root

    required property PracticeSession practice
    readonly property bool hasOutcome: practice.outcome !== PracticeSession.None

    function toneColor(tone) {
        switch (tone) {
        case "green": return Theme.green
        case "amber": return Theme.amber
        case "rose": return Theme.rose
        case "sky": return Theme.sky
        case "purple": return Theme.purple
        }
        return Theme.hudTextDim
    }

    Item {
        width: parent.width
        height: Math.max(title.implicitHeight, pill.height)

        Text {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            text: "STAR Interview Scorecard"
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMedium
            font.weight: Font.Bold
        }
        Rectangle {
            id: pill
            objectName: "scorePill"
            readonly property color tone: root.toneColor(root.practice.scoreTone)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.practice.outcome !== PracticeSession.Unavailable
            width: scoreLabel.implicitWidth + 20
            height: 24
            radius: height / 2
            color: root.practice.scoreTone !== "" ? Qt.rgba(tone.r, tone.g, tone.b, 0.15) : "transparent"
            border.width: root.practice.scoreTone !== "" ? 1 : 0
            border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.5)
            Text {
                id: scoreLabel
                objectName: "scoreText"
                anchors.centerIn: parent
                text: root.practice.scoreText
                color: root.practice.scoreTone !== "" ? pill.tone : Theme.hudTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: root.practice.scoreTone !== "" ? Font.Bold : Font.Normal
            }
        }
    }

    // Before any evaluation.
    Column {
        objectName: "scorecardIntro"
        visible: !root.hasOutcome && !root.practice.evaluating
        width: parent.width
        topPadding: 60
        spacing: 10
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            name: "sparkles"
            color: Theme.purple
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Practice Your STAR Delivery"
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Speak your response into your mic. The AI coach will evaluate your technical depth, problem ownership, and metric outcomes."
            color: Theme.hudTextDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }

    Spinner {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.practice.evaluating
        width: 28
        height: 28
        color: Theme.purple
    }

    // No evaluation came: no score, a retry, and tips that are not about this answer.
    Column {
        objectName: "evaluationUnavailable"
        visible: root.practice.outcome === PracticeSession.Unavailable
        width: parent.width
        spacing: 10
        Row {
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconSize
                height: Theme.iconSize
                name: "circle-alert"
                color: Theme.amber
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Evaluation unavailable — the assistant service did not answer"
                color: Theme.amber
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
        }
        HudButton {
            objectName: "evaluationRetryButton"
            iconName: "rotate-cw"
            text: "Retry"
            tint: Theme.greenBright
            highlighted: true
            enabled: !root.practice.evaluating
            onClicked: root.practice.retryEvaluation()
        }
        Text {
            topPadding: 6
            text: "General tips (not an evaluation of your answer)"
            color: Theme.hudTextDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
        }
        Repeater {
            model: root.practice.generalTips
            delegate: Text {
                id: tip
                required property string modelData
                width: root.width - 32 // qmllint disable unqualified
                text: "• " + tip.modelData
                wrapMode: Text.Wrap
                color: Theme.hudText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
        }
    }

    Flickable {
        id: breakdown
        objectName: "breakdown"
        visible: root.practice.outcome === PracticeSession.Scored || root.practice.outcome === PracticeSession.NotScored
        width: parent.width
        height: Math.min(460, details.implicitHeight)
        contentHeight: details.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: details
            width: root.width - 32
            spacing: 12

            Repeater {
                model: root.practice.breakdown
                delegate: Column {
                    id: part
                    required property var modelData
                    width: details.width // qmllint disable unqualified
                    spacing: 4
                    Text {
                        text: part.modelData.title
                        color: root.toneColor(part.modelData.tone) // qmllint disable unqualified
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.Bold
                        font.capitalization: Font.AllUppercase
                    }
                    Text {
                        width: parent.width
                        text: part.modelData.text
                        wrapMode: Text.Wrap
                        color: Theme.hudText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                    }
                }
            }
            Column {
                visible: root.practice.feedback !== ""
                width: details.width
                spacing: 4
                Text {
                    text: "Coach Feedback & Recommendations"
                    color: Theme.hudText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                }
                Text {
                    objectName: "feedbackText"
                    width: parent.width
                    text: root.practice.feedback
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.hudText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                }
            }
        }
    }
    ScrollHandle { flickable: breakdown }

    HudButton {
        objectName: "proceedButton"
        visible: root.practice.canProceed
        width: parent.width
        iconName: "arrow-right"
        text: "Proceed to Question " + (root.practice.index + 2)
        tint: Theme.purple
        highlighted: true
        onClicked: root.practice.nextQuestion()
    }
}
