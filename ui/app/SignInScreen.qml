import QtQuick
import Lumivale.Controls
import Lumivale.Client
import Lumivale.App
import Lumivale.Sessions

// Pairing with the web account; always dark. The token arrives later by deep link.
Rectangle {
    id: screen
    color: Theme.nearBlack

    HeaderBar {
        id: header
        width: parent.width
        signInScreen: true
        z: 2
    }

    Column {
        anchors.centerIn: parent
        // The failure opens below the button: the button stays under the pointer.
        anchors.verticalCenterOffset: Theme.headerHeight / 2 + (failure.visible ? failure.height + spacing : 0) / 2
        width: Math.min(384, parent.width - 40)
        spacing: 16

        ProductMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: Theme.markSizeLarge
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Lumivale Stealth HUD"
            color: Theme.darkText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLarge
            font.weight: Font.ExtraBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Pair your web account to unlock sub-second live interview transcription & STAR talking points."
            color: Theme.darkTextDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontMedium
            lineHeight: 1.3
        }
        PrimaryButton {
            objectName: "pairButton"
            width: parent.width
            text: "Pair with Lumivale Web"
            iconName: "external-link"
            busy: HudApp.pairingBusy
            busyText: "Opening Browser..."
            onClicked: HudApp.startPairing()
        }
        // How the last pairing ended, when it ended without a sign-in.
        Rectangle {
            id: failure
            objectName: "pairingFailure"
            visible: HudApp.pairingError !== ""
            width: parent.width
            height: failureLine.implicitHeight + 20
            radius: Theme.radius
            color: Theme.roseSoft
            border.width: 1
            border.color: Theme.rose

            AlertLine {
                id: failureLine
                objectName: "pairingFailureLine"
                anchors.centerIn: parent
                width: parent.width - 20
                text: HudApp.pairingError
                retryShown: HudApp.pairingRetryable
                retryEnabled: !HudApp.pairingChecking
                retryTooltip: qsTr("Check the sign-in link again")
                onRetryClicked: HudApp.retryPairing()
            }
        }
        Rectangle {
            width: parent.width
            height: readyColumn.implicitHeight + 24
            radius: Theme.radius
            color: Theme.darkCard
            border.width: 1
            border.color: Theme.darkBorder

            Column {
                id: readyColumn
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 6

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        Rectangle {
                            id: ping
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.greenBright
                            SequentialAnimation on scale {
                                running: screen.visible
                                loops: Animation.Infinite
                                NumberAnimation { from: 1; to: 2.2; duration: 900 }
                                PauseAnimation { duration: 300 }
                            }
                            opacity: 2.2 - scale
                        }
                        Rectangle { anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: Theme.green }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Ready for Connection"
                        color: Theme.greenBright
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    text: "Click above to connect, or click <b>Start Session</b> on the web to pair automatically."
                    color: Theme.darkTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "shield-check"
                color: WindowManager.canExcludeFromCapture ? Theme.green : Theme.amber
                width: Theme.iconSizeSmall
                height: Theme.iconSizeSmall
            }
            Text {
                objectName: "invisibilityLine"
                anchors.verticalCenter: parent.verticalCenter
                text: WindowManager.canExcludeFromCapture ? "Screen-Share Invisibility Active"
                                                          : "This platform cannot hide the HUD from screen sharing"
                color: Theme.darkTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
        }
    }
}
