import QtQuick
import Lumivale.Controls
import Lumivale.Permissions

// How to grant the microphone or the meeting's audio on each system, the
// settings buttons, and the re-test.
Item {
    id: root

    required property PermissionGuideState guide
    property bool canContinueWithMicrophone: false

    visible: guide.shown

    readonly property bool meeting: guide.type === "share_audio"

    Rectangle {
        anchors.fill: parent
        color: Theme.veil60
        InputShield {}
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(430, parent.width - 20)
        height: Math.min(parent.height * 0.92, head.height + middle.contentHeight + foot.height)
        radius: Theme.radiusPanel
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.panelBorder
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: root.guide.title

        Item {
            id: head
            width: parent.width
            height: 70
            Rectangle {
                id: headIcon
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36; radius: Theme.radius
                color: root.meeting ? Theme.roseSoft : Theme.amberSoft
                Icon {
                    anchors.centerIn: parent
                    width: 18; height: 18
                    name: root.meeting ? "monitor" : "mic-off"
                    color: root.meeting ? Theme.rose : Theme.amber
                }
            }
            Column {
                anchors { left: headIcon.right; leftMargin: 10; right: close.left; verticalCenter: parent.verticalCenter }
                Text {
                    width: parent.width
                    text: root.guide.title
                    color: Theme.panelText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMedium + 1
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: root.guide.subtitle
                    color: Theme.panelTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.Wrap
                }
            }
            IconButton {
                id: close
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                iconName: "x"
                iconColor: Theme.panelTextDim
                tooltip: qsTr("Close")
                onClicked: root.guide.close()
            }
        }

        Flickable {
            id: middle
            anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: foot.top }
            contentHeight: body.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                x: 20
                width: middle.width - 40
                spacing: 12

                Row {
                    spacing: 6
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "laptop"; color: Theme.panelTextDim }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr(" OS:")
                            color: Theme.panelTextDim
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    Repeater {
                        model: root.guide.tabs
                        // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                        delegate: Chip {
                            required property string choiceId
                            required property string label
                            interactive: true
                            implicitHeight: 24
                            text: label
                            tone: Theme.green
                            selected: root.guide.tab === choiceId // qmllint disable unqualified
                            Accessible.role: Accessible.PageTab
                            onClicked: root.guide.tab = choiceId // qmllint disable unqualified
                        }
                    }
                }

                Rectangle {
                    visible: root.guide.error !== ""
                    width: parent.width
                    height: errorRow.implicitHeight + 16
                    radius: Theme.radius
                    color: Theme.roseSoft
                    border.width: 1
                    border.color: Theme.rose
                    Row {
                        id: errorRow
                        x: 10; y: 8
                        width: parent.width - 20
                        spacing: 8
                        Icon { width: 14; height: 14; name: "circle-alert"; color: Theme.rose }
                        Text {
                            width: parent.width - 22
                            text: root.guide.error
                            color: Theme.rose
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.AlertMessage
                            Accessible.name: text
                        }
                    }
                }

                Rectangle {
                    visible: root.meeting
                    width: parent.width
                    height: headphones.implicitHeight + 16
                    radius: Theme.radius
                    color: Theme.blueSoft
                    Row {
                        x: 10; y: 8
                        width: parent.width - 20
                        spacing: 8
                        Icon { width: 14; height: 14; name: "volume-2"; color: Theme.blue }
                        Text {
                            id: headphones
                            width: parent.width - 22
                            textFormat: Text.StyledText
                            text: "<b>" + qsTr("Wearing headphones or using Zoom/Teams/Meet?") + "</b>"
                                  + qsTr(" The interviewer's audio goes directly to your speakers/headphones. Granting Screen & Audio recording ensures Lumivale hears the interviewer loud and clear.")
                            color: Theme.panelText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            wrapMode: Text.Wrap
                        }
                    }
                }

                Repeater {
                    model: root.guide.steps
                    // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                    delegate: Row {
                        id: step
                        required property int index
                        required property string modelData
                        width: body.width // qmllint disable unqualified
                        spacing: 8
                        Rectangle {
                            width: 20; height: 20; radius: 10
                            color: Theme.greenSoft
                            Text {
                                anchors.centerIn: parent
                                text: step.index + 1
                                color: Theme.green
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.Bold
                            }
                        }
                        Text {
                            width: parent.width - 28
                            textFormat: Text.StyledText
                            text: step.modelData
                            color: Theme.panelText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // macOS: the reference drawing and both panes.
                Column {
                    visible: root.guide.tab === "mac"
                    width: parent.width
                    spacing: 8
                    Rectangle {
                        width: parent.width
                        height: 150 + 26
                        radius: Theme.radius
                        color: Theme.slateDeep
                        border.width: 1
                        border.color: Theme.slateLine
                        clip: true
                        Item {
                            x: 10; width: parent.width - 20; height: 26
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("macOS System Settings Reference")
                                color: Theme.darkTextDim
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                            }
                            Text {
                                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                text: qsTr("Toggles ON")
                                color: Theme.greenBright
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.Bold
                            }
                        }
                        PrivacySettingsDrawing {
                            y: 26
                            width: parent.width
                            height: 150
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        SecondaryButton {
                            width: (parent.width - 8) / 2
                            text: qsTr("System Audio Settings")
                            iconName: "external-link"
                            textColor: Theme.panelText
                            lineColor: Theme.panelBorder
                            tooltip: qsTr("Open the screen recording settings")
                            onClicked: root.guide.openSettings("screen")
                        }
                        SecondaryButton {
                            width: (parent.width - 8) / 2
                            text: qsTr("Microphone Settings")
                            iconName: "settings"
                            textColor: Theme.panelText
                            lineColor: Theme.panelBorder
                            tooltip: qsTr("Open the microphone settings")
                            onClicked: root.guide.openSettings("mic")
                        }
                    }
                }

                SecondaryButton {
                    visible: root.guide.tab === "windows"
                    width: parent.width
                    text: qsTr("Open Windows Privacy Settings")
                    iconName: "settings"
                    textColor: Theme.panelText
                    lineColor: Theme.panelBorder
                    tooltip: qsTr("Open the privacy settings")
                    onClicked: root.guide.openSettingsForType()
                }

                Column {
                    visible: root.guide.tab === "linux"
                    width: parent.width
                    spacing: 6
                    Text {
                        text: qsTr("On your desktop")
                        color: Theme.panelText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                    }
                    Repeater {
                        model: root.guide.linuxDesktops
                        delegate: Text {
                            required property string modelData
                            width: parent ? parent.width : 0
                            textFormat: Text.StyledText
                            text: modelData
                            color: Theme.panelTextDim
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            wrapMode: Text.Wrap
                        }
                    }
                }

                SecondaryButton {
                    visible: root.guide.tab === "linux"
                    width: parent.width
                    text: qsTr("Open Sound Settings")
                    iconName: "settings"
                    textColor: Theme.panelText
                    lineColor: Theme.panelBorder
                    tooltip: qsTr("Open your desktop's sound settings (pavucontrol, GNOME or KDE)")
                    onClicked: root.guide.openSettings("mic")
                }
            }
        }
        ScrollHandle { flickable: middle }

        Column {
            id: foot
            anchors.bottom: parent.bottom
            width: parent.width
            bottomPadding: 16
            topPadding: 12
            spacing: 8
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                SecondaryButton {
                    width: 120
                    implicitHeight: Theme.buttonHeight
                    text: qsTr("Cancel")
                    textColor: Theme.panelText
                    lineColor: Theme.panelBorder
                    tooltip: qsTr("Close the guide")
                    onClicked: root.guide.close()
                }
                PrimaryButton {
                    width: panel.width - 40 - 130
                    text: root.guide.primaryText
                    iconName: root.meeting ? "volume-2" : "check"
                    busy: root.guide.checking
                    busyText: root.guide.primaryText
                    tooltip: root.meeting ? qsTr("Choose the output your meeting plays through") : qsTr("Test the microphone again")
                    onClicked: root.guide.retest()
                }
            }
            Text {
                visible: root.meeting && root.canContinueWithMicrophone
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Continue with Microphone Only (No Headphones)")
                color: Theme.panelTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.underline: true
                activeFocusOnTab: true
                Accessible.role: Accessible.Link
                Accessible.name: text
                Keys.onReturnPressed: root.guide.continueWithMicrophoneOnly()
                Keys.onSpacePressed: root.guide.continueWithMicrophoneOnly()
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.guide.continueWithMicrophoneOnly()
                }
            }
        }
    }
}
