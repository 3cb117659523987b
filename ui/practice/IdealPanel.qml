import QtQuick
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Practice

// The ideal model answer for the current question, with its line breaks, or
// the note that none came and a retry.
CardFrame {
    id: root

    required property PracticeSession practice

    Row {
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "10/10 Ideal Model Answer"
            color: Theme.purple
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMedium
            font.weight: Font.Bold
        }
        Chip {
            anchors.verticalCenter: parent.verticalCenter
            text: "FAANG Staff Benchmark"
            tone: Theme.purple
            visible: !root.practice.idealUnavailable
        }
    }

    Flickable {
        id: idealText
        objectName: "idealText"
        visible: !root.practice.idealUnavailable
        width: parent.width
        height: Math.min(220, ideal.implicitHeight)
        contentHeight: ideal.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Text {
            id: ideal
            width: root.width - 32
            text: root.practice.idealAnswer
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            lineHeight: 1.3
        }
    }
    ScrollHandle { flickable: idealText }

    Row {
        objectName: "idealUnavailable"
        visible: root.practice.idealUnavailable
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Ideal answer unavailable"
            color: Theme.amber
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
        }
        HudButton {
            objectName: "idealRetryButton"
            iconName: "rotate-cw"
            text: "Retry"
            tint: Theme.purple
            enabled: !root.practice.idealLoading
            onClicked: root.practice.retryIdeal()
        }
    }
}
