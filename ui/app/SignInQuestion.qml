import QtQuick
import Lumivale.Controls
import Lumivale.App

// Asked before a link signs the HUD in to an account that this HUD did not
// ask for: "Sign in as <e-mail>?"
Rectangle {
    color: Theme.veil70

    InputShield {}

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 40)
        height: content.implicitHeight + 40
        radius: Theme.radiusLarge
        color: Theme.slate
        border.width: 1
        border.color: Theme.slateLine

        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 14

            Text {
                objectName: "questionText"
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: HudApp.signInQuestionEmail !== "" ? "Sign in as " + HudApp.signInQuestionEmail + "?"
                                                        : "Sign in with the account from this link?"
                color: Theme.darkText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle - 2
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "A link from your browser wants to sign this HUD in. Continue only if you started this sign-in."
                color: Theme.darkTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                SecondaryButton {
                    objectName: "cancelSignIn"
                    text: "Cancel"
                    onClicked: HudApp.declineSignInQuestion()
                }
                PrimaryButton {
                    objectName: "confirmSignIn"
                    implicitHeight: Theme.fieldHeight
                    text: "Sign in"
                    onClicked: HudApp.acceptSignInQuestion()
                }
            }
        }
    }
}
