import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Client
import Lumivale.Realtime
import Lumivale.Answer
import Lumivale.Live

// What was heard: the level meter, the speech language, the final lines and
// the line being transcribed.
Rectangle {
    id: root

    required property RealAudioSession session
    required property HudViewSettings settings
    property bool languagesOpen

    color: Theme.hudPanel
    radius: Theme.hudRadius
    border.width: 1
    border.color: Theme.hudBorder
    Accessible.role: Accessible.Pane
    Accessible.name: "Transcript panel"

    function scrollToEnd() { body.positionViewAtEnd() }

    Item {
        id: header
        x: Theme.hudMargin
        y: Theme.hudMargin
        width: parent.width - 2 * Theme.hudMargin
        height: Theme.iconButtonSize

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LevelMeter {
                anchors.verticalCenter: parent.verticalCenter
                speaking: root.session.isSpeaking
                volume: root.session.volumeLevel
            }
            HudButton {
                objectName: "transcriptLanguageButton"
                iconName: "globe"
                text: root.settings.languageWord + " ▾"
                fontSize: 11
                tooltip: "Select Speech Language"
                onClicked: root.languagesOpen = !root.languagesOpen
            }
        }

        HudButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Clear"
            chip: GlobalKeys.chips["clear-transcript"] || GlobalKeys.keyText("Ctrl+Shift+Backspace")
            fontSize: 11
            tooltip: "Clear Transcript History"
            tooltipShortcut: chip
            onClicked: root.session.clearTranscripts()
        }
    }

    // What the service said it cannot do. Without this line a panel that
    // stays empty looks like a quiet call.
    Rectangle {
        id: serviceNotice
        objectName: "serviceNotice"
        visible: root.session.serviceNotice !== ""
        anchors.top: header.bottom
        anchors.topMargin: visible ? 8 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.hudMargin
        anchors.rightMargin: Theme.hudMargin
        height: visible ? noticeText.implicitHeight + 14 : 0
        radius: Theme.radius
        color: Theme.amberSoft
        border.width: 1
        border.color: Theme.hudBorder
        Accessible.role: Accessible.StaticText
        Accessible.name: root.session.serviceNotice

        Icon {
            x: 8
            y: 8
            width: 14
            height: 14
            name: "circle-alert"
            color: Theme.amber
        }
        Text {
            id: noticeText
            objectName: "serviceNoticeText"
            x: 30
            y: 7
            width: parent.width - 38
            text: root.session.serviceNotice
            wrapMode: Text.Wrap
            lineHeight: 1.15
            color: Theme.hudText
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
    }

    // Only the lines in view (and a screen's worth around them) exist as
    // items: an hour's call would otherwise hold every line's laid-out text.
    ListView {
        id: body
        anchors.top: serviceNotice.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.hudMargin
        anchors.topMargin: 12
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.session.transcriptList
        onContentHeightChanged: root.scrollToEnd()

        // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
        // qmllint disable unqualified
        delegate: TranscriptLine {
            settings: root.settings
        }

        // The line being transcribed, or what shows before anything is heard.
        footer: Column {
            width: body.width
            topPadding: body.count > 0 ? 10 : 0
            spacing: 10

            Rectangle {
                objectName: "interimBox"
                visible: root.session.interimText !== ""
                width: parent.width
                height: interimColumn.implicitHeight + 16
                radius: Theme.radius
                color: Theme.greenSoft
                border.width: 1
                border.color: Theme.hudBorder
                Column {
                    id: interimColumn
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 4
                    Text {
                        width: parent.width
                        text: root.session.interimText
                        wrapMode: Text.Wrap
                        color: Theme.hudText
                        font.family: Theme.fontFamily
                        font.pixelSize: root.settings.transcriptFontSize
                    }
                    Row {
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: Theme.greenBright
                            SequentialAnimation on opacity {
                                running: root.session.interimText !== ""
                                loops: Animation.Infinite
                                NumberAnimation { to: 0.2; duration: 500 }
                                NumberAnimation { to: 1; duration: 500 }
                            }
                        }
                        Text {
                            text: "Transcribing live..."
                            color: Theme.greenBright
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                        }
                    }
                }
            }

            Column {
                objectName: "transcriptEmpty"
                // It promises transcription, which a service without a recognizer will not give.
                visible: body.count === 0 && root.session.interimText === "" && root.session.serviceTranscribes
                width: parent.width
                topPadding: 60
                spacing: 10
                Icon {
                    id: speakerIcon
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    name: "volume-2"
                    color: Theme.green
                    SequentialAnimation on opacity {
                        running: speakerIcon.visible
                        loops: Animation.Infinite
                        NumberAnimation { to: 0.4; duration: 900 }
                        NumberAnimation { to: 1; duration: 900 }
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Listening to audio... Spoken questions and answers will transcribe here in real-time."
                    color: Theme.hudTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
        // qmllint enable unqualified
    }

    Connections {
        target: root.session
        function onInterimTextChanged() { root.scrollToEnd() }
    }

    // The language list, over the body; a click anywhere in it folds it.
    Rectangle {
        objectName: "transcriptLanguages"
        visible: root.languagesOpen
        x: Theme.hudMargin
        y: header.y + header.height + 4
        z: 2
        width: 176
        height: languageList.implicitHeight + 8
        radius: Theme.radius
        color: Theme.menuBackground
        border.width: 1
        border.color: Theme.hudDivider
        Column {
            id: languageList
            x: 4
            y: 4
            width: parent.width - 8
            Repeater {
                // Made only while open: some names need fonts of their own, megabytes of them.
                model: root.languagesOpen ? root.settings.transcriptLanguages : null
                delegate: LanguageEntry {}
                onItemAdded: (index, item) => {
                    const entry = item as LanguageEntry
                    entry.settings = root.settings
                    entry.picked.connect(() => { root.languagesOpen = false })
                }
            }
        }
    }
}
