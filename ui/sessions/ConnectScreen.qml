import QtQuick
import Lumivale.Client
import Lumivale.Controls
import Lumivale.Permissions
import Lumivale.Sessions

// The pre-flight check before a session: microphone, the meeting's audio,
// and the permission guide when something is missing.
Item {
    id: root

    property var session: ({})
    readonly property ConnectScreenState state: connect
    readonly property MeetingAudioPicker picker: picker

    // meetingAudio: {id, description} of the output to listen to, or null.
    signal connectRequested(var meetingAudio)
    signal back()

    Component.onCompleted: connect.checkPermissions()

    MeetingAudioPicker { id: picker }

    ConnectScreenState {
        id: connect
        windowManager: WindowManager
        picker: picker
        session: root.session ?? ({})
        captureExcluded: WindowManager.canExcludeFromCapture ?? false
        onConnectRequested: (meetingAudio) => root.connectRequested(meetingAudio)
    }

    Flickable {
        id: page
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 20; y: 20
            width: root.width - 40
            spacing: 14

            Rectangle {
                width: pill.implicitWidth + 24
                height: 24
                radius: 12
                color: Theme.greenSoft
                border.width: 1
                border.color: Theme.green
                Row {
                    id: pill
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6; height: 6; radius: 3
                        color: Theme.greenBright
                        SequentialAnimation on opacity {
                            running: root.visible
                            loops: Animation.Infinite
                            NumberAnimation { to: 0.3; duration: 700 }
                            NumberAnimation { to: 1; duration: 700 }
                        }
                    }
                    Text {
                        text: qsTr("PRE-FLIGHT TELEMETRY")
                        color: Theme.greenBright
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        font.letterSpacing: 1
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 4
                Text {
                    text: qsTr("Connect Call Session")
                    color: Theme.frameText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: connect.targetText
                    color: Theme.frameTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                width: parent.width
                height: audioCard.implicitHeight + 28
                radius: Theme.radiusLarge
                color: Theme.slate
                border.width: 1
                border.color: Theme.slateLine
                Column {
                    id: audioCard
                    x: 14; y: 14
                    width: parent.width - 28
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 10
                        Rectangle {
                            width: 36; height: 36; radius: Theme.radius
                            color: Theme.greenSoft
                            Icon { anchors.centerIn: parent; width: 18; height: 18; name: "headphones"; color: Theme.greenBright }
                        }
                        Column {
                            width: parent.width - 46
                            spacing: 3
                            Text {
                                text: qsTr("Dual-Channel Audio Capture")
                                color: Theme.darkText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontMedium
                                font.weight: Font.Bold
                            }
                            Text {
                                width: parent.width
                                text: qsTr("Captures your microphone & interviewer audio simultaneously with 1.2s token latency.")
                                color: Theme.darkTextDim
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: 18
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: connect.microphoneText
                            color: Theme.darkText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.DemiBold
                        }
                        Row {
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: 4
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12; height: 12
                                name: connect.captureExcluded ? "shield-check" : "circle-alert"
                                color: connect.captureExcluded ? Theme.greenBright : Theme.amber
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: connect.invisibilityLabel
                                color: connect.captureExcluded ? Theme.greenBright : Theme.amber
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: note.implicitHeight + 20
                radius: Theme.radius
                color: connect.captureExcluded ? Theme.greenSoft : Theme.amberSoft
                Row {
                    x: 10; y: 10
                    width: parent.width - 20
                    spacing: 8
                    Icon {
                        width: Theme.iconSizeSmall; height: Theme.iconSizeSmall
                        name: connect.captureExcluded ? "shield-check" : "circle-alert"
                        color: connect.captureExcluded ? Theme.greenBright : Theme.amber
                    }
                    Text {
                        id: note
                        width: parent.width - 22
                        text: connect.invisibilityNote
                        color: Theme.frameText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 56
                radius: Theme.radius
                color: Theme.slate
                border.width: 1
                border.color: Theme.slateLine
                Column {
                    anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                    Text {
                        text: qsTr("Need a quick demo run?")
                        color: Theme.darkText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                    }
                    Text {
                        text: qsTr("Test audio transcription with a mock video")
                        color: Theme.darkTextDim
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                }
                SecondaryButton {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    text: qsTr("Test Audio")
                    iconName: "play"
                    tooltip: qsTr("Open a demo video in your browser")
                    onClicked: if (ApiClient.demoVideoUrl) WindowManager.openExternalUrl(ApiClient.demoVideoUrl)
                }
            }

            CheckOption {
                id: loopbackBox
                width: parent.width
                checked: connect.loopback
                onToggled: connect.loopback = checked
                text: qsTr("Select Computer Audio Loopback Now")
                readonly property string hint: qsTr("Leave unchecked to start with mic only. You can toggle system audio anytime in the session.")
                Accessible.description: hint
                labelHeight: loopbackLabel.implicitHeight
                Column {
                    id: loopbackLabel
                    x: loopbackBox.labelInset
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: loopbackBox.text
                        color: Theme.frameText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: loopbackBox.width - loopbackBox.labelInset
                        text: loopbackBox.hint
                        color: Theme.frameTextDim
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        wrapMode: Text.Wrap
                    }
                }
            }

            ErrorText {
                objectName: "checkError"
                width: parent.width
                text: connect.checkError
            }

            Row {
                width: parent.width
                spacing: 10
                SecondaryButton {
                    width: 100
                    implicitHeight: Theme.buttonHeight
                    text: qsTr("Back")
                    iconName: "arrow-left"
                    textColor: Theme.frameText
                    tooltip: qsTr("Back to the sessions")
                    onClicked: root.back()
                }
                PrimaryButton {
                    width: parent.width - 110
                    text: connect.launchText
                    iconName: "zap"
                    busy: connect.busy
                    busyText: connect.launchText
                    tooltip: qsTr("Check the microphone and open the HUD")
                    onClicked: connect.launch()
                }
            }
        }
    }
    ScrollHandle { flickable: page }

    MeetingAudioPickerDialog {
        anchors.fill: parent
        picker: picker
    }

    PermissionGuide {
        anchors.fill: parent
        guide: connect.guide
        canContinueWithMicrophone: true
    }
}
