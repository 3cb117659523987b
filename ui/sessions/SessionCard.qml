import QtQuick
import Lumivale.Controls
import Lumivale.Permissions

// One session of the list. A click anywhere starts it; the menu button and
// its menu keep their clicks.
Rectangle {
    id: card

    required property string sessionId
    required property string companyName
    required property string role
    required property string jobDescription
    required property string dateText
    required property string badge
    required property bool isMock
    required property bool hasResume
    required property bool hasDocument
    required property bool saveTranscript
    required property string usageText
    property bool menuOpen: false

    signal launchRequested()
    signal menuToggled()
    signal deleteRequested()

    implicitHeight: content.implicitHeight + 24
    radius: Theme.radiusLarge
    color: tap.containsMouse || card.activeFocus ? Theme.darkCardHover : Theme.darkCard
    border.width: 1
    border.color: card.activeFocus ? Theme.focusRing : Theme.darkBorder
    z: menuOpen ? 2 : 0

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Start session %1").arg(companyName)
    Keys.onReturnPressed: launchRequested()
    Keys.onEnterPressed: launchRequested()
    Keys.onSpacePressed: launchRequested()

    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        onClicked: card.launchRequested()
    }

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        Item {
            width: parent.width
            height: menuButton.height
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.dateText
                color: Theme.greyDim
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 0.6
            }
            IconButton {
                id: menuButton
                anchors.right: parent.right
                iconName: "ellipsis-vertical"
                tooltip: qsTr("Session options")
                onClicked: card.menuToggled()
            }
        }

        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 36; height: 36
                radius: Theme.radius
                color: Theme.greenSoft
                Text {
                    anchors.centerIn: parent
                    text: card.badge
                    color: Theme.greenBright
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontMedium
                    font.weight: Font.Bold
                }
            }
            Column {
                width: parent.width - 46
                spacing: 3
                Row {
                    width: parent.width
                    spacing: 6
                    Text {
                        width: Math.min(implicitWidth, parent.width - (roleChip.visible ? roleChip.width + 6 : 0))
                        text: card.companyName
                        elide: Text.ElideRight
                        color: Theme.darkText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontMedium
                        font.weight: Font.Bold
                    }
                    Chip {
                        id: roleChip
                        visible: card.role !== ""
                        width: Math.min(implicitWidth, 130)
                        text: card.role
                        tone: Theme.grey
                    }
                }
                Text {
                    width: parent.width
                    text: card.jobDescription
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.darkTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 6
            Chip { text: card.isMock ? qsTr("Mock Practice") : qsTr("Live Co-pilot"); tone: card.isMock ? Theme.purple : Theme.green }
            Chip { visible: card.hasResume; text: qsTr("Resume"); tone: Theme.blue }
            Chip { visible: card.hasDocument; text: qsTr("Doc"); tone: Theme.amber }
            Chip { visible: card.saveTranscript; text: qsTr("Encrypted Log"); tone: Theme.grey }
        }

        Item {
            width: parent.width
            height: launch.height
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.usageText
                color: Theme.greyDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
            PrimaryButton {
                id: launch
                anchors.right: parent.right
                implicitHeight: 30
                text: qsTr("Launch HUD")
                iconName: "play"
                tooltip: qsTr("Open the pre-flight check for this session")
                onClicked: card.launchRequested()
            }
        }
    }

    // Made only while open: a list shows many cards and seldom an open menu.
    Loader {
        active: card.menuOpen
        anchors { right: parent.right; rightMargin: 12; top: parent.top; topMargin: 12 + menuButton.height + 4 }
        sourceComponent: Rectangle {
            width: 144
            height: menuColumn.implicitHeight + 8
            radius: Theme.radius
            color: Theme.menuBackground
            border.width: 1
            border.color: Theme.darkBorder
            Accessible.role: Accessible.PopupMenu
            InputShield {}
            Column {
                id: menuColumn
                anchors { fill: parent; margins: 4 }
                // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
                // qmllint disable unqualified
                SecondaryButton {
                    width: parent.width
                    lineColor: "transparent"
                    text: qsTr("Launch HUD")
                    iconName: "play"
                    onClicked: card.launchRequested()
                }
                SecondaryButton {
                    width: parent.width
                    lineColor: "transparent"
                    textColor: Theme.rose
                    text: qsTr("Delete")
                    iconName: "trash-2"
                    onClicked: card.deleteRequested()
                }
                // qmllint enable unqualified
            }
        }
    }
}
