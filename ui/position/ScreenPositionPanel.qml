import QtQuick
import Lumivale.Client
import Lumivale.Controls
import Lumivale.Permissions
import Lumivale.Position

// "Screen & Position": which display shows the HUD, where on it, and
// whether it follows the pointer. Fills its container.
Rectangle {
    id: root

    // Its choices, which may outlive the panel.
    required property ScreenPositionState state

    signal closed()

    color: Theme.panelPositionBackground
    onVisibleChanged: if (visible) root.state.reload()
    Component.onCompleted: root.state.reload()

    InputShield {}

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

            Item {
                width: parent.width
                height: 40
                Rectangle {
                    id: moveIcon
                    width: 36; height: 36; radius: Theme.radius
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.green
                    Icon { anchors.centerIn: parent; width: 18; height: 18; name: "move"; color: Theme.white }
                }
                Column {
                    anchors { left: moveIcon.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    Text {
                        text: qsTr("Screen & Position")
                        color: Theme.panelText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontMedium + 2
                        font.weight: Font.Bold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        text: qsTr("Choose display and auto-follow mode")
                        color: Theme.panelTextDim
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                }
                IconButton {
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    iconName: "x"
                    iconColor: Theme.panelTextDim
                    tooltip: qsTr("Close")
                    onClicked: root.closed()
                }
            }

            Rectangle {
                visible: root.state.message !== ""
                width: parent.width
                height: 36
                radius: Theme.radius
                color: Theme.greenSoft
                border.width: 1
                border.color: Theme.green
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "sparkles"; color: Theme.green }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.state.message
                        color: Theme.panelText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 60
                radius: Theme.radius
                color: Theme.panelBackground
                border.width: 1
                border.color: Theme.panelBorder
                Icon {
                    id: compass
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18; name: "compass"; color: Theme.green
                }
                Column {
                    anchors { left: compass.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    Text {
                        text: qsTr("Auto-Follow Display")
                        color: Theme.panelText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                    }
                    Text {
                        text: qsTr("Automatically switch when cursor changes screen")
                        color: Theme.panelTextDim
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                }
                ToggleSwitch {
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    text: qsTr("Auto-Follow Display")
                    checked: root.state.autoFollow
                    onToggled: root.state.setAutoFollow(checked)
                }
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: root.state.pointerNote
                color: Theme.amber
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }

            PrimaryButton {
                width: parent.width
                fillColor: Theme.dark ? Theme.slateDeep : Theme.ink
                textColor: Theme.white
                text: qsTr("Bring to Cursor Screen")
                iconName: "mouse-pointer"
                tooltip: qsTr("Move the HUD to the display under the pointer")
                tooltipShortcut: GlobalKeys.chips["bring-to-cursor"] || GlobalKeys.keyText("Ctrl+Shift+S")
                onClicked: root.state.bringToCursor()
                Chip {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    text: parent.tooltipShortcut
                    tone: Theme.grey
                }
            }

            Item {
                width: parent.width
                height: 22
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "monitor"; color: Theme.panelTextDim }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Target Screen")
                        color: Theme.panelText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                    }
                }
                SecondaryButton {
                    visible: root.state.canCycle
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    implicitHeight: 22
                    lineColor: "transparent"
                    textColor: Theme.green
                    iconName: "arrow-right"
                    text: qsTr("Cycle Screen")
                    tooltip: qsTr("Move the HUD to the next display")
                    onClicked: root.state.cycle()
                }
            }

            Column {
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.state.monitors
                    // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                    delegate: ButtonBase {
                        id: monitorButton
                        required property int monitorIndex
                        required property string name
                        required property string sizeText
                        required property bool isCurrent
                        width: parent.width
                        implicitHeight: 52
                        text: name
                        tooltip: qsTr("Move the HUD to this display")
                        onClicked: root.state.moveToMonitor(monitorIndex) // qmllint disable unqualified
                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            radius: Theme.radius
                            color: monitorButton.isCurrent ? Theme.greenSoft : Theme.panelBackground
                            border.width: 1
                            border.color: monitorButton.isCurrent ? Theme.green : monitorButton.hovered ? Theme.greyDim : Theme.panelBorder
                        }
                        Item {
                            anchors.fill: parent
                            Column {
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    text: monitorButton.name
                                    color: Theme.panelText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBody
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    text: monitorButton.sizeText
                                    color: Theme.panelTextDim
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSmall
                                }
                            }
                            Chip {
                                visible: monitorButton.isCurrent
                                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                                iconName: "check"
                                text: qsTr(" Active")
                                tone: Theme.green
                            }
                        }
                    }
                }
            }

            Row {
                spacing: 6
                Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "layout-grid"; color: Theme.panelTextDim }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Position on Screen")
                    color: Theme.panelText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Bold
                }
            }

            Grid {
                width: parent.width
                columns: 3
                spacing: 8
                Repeater {
                    model: root.state.positions
                    // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
                    delegate: ButtonBase {
                        id: place
                        required property string choiceId
                        required property string label
                        readonly property bool chosen: root.state.position === choiceId // qmllint disable unqualified
                        width: (content.width - 16) / 3 // qmllint disable unqualified
                        implicitHeight: 40
                        text: label
                        tooltip: qsTr("Place the HUD at %1").arg(label)
                        onClicked: root.state.choosePosition(choiceId) // qmllint disable unqualified
                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            radius: Theme.radius
                            color: place.chosen ? Theme.green : Theme.panelBackground
                            border.width: 1
                            border.color: place.chosen ? Theme.green : place.hovered ? Theme.greyDim : Theme.panelBorder
                        }
                        Text {
                            anchors.fill: parent
                            text: place.label
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: place.chosen ? Theme.white : Theme.panelText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            Text {
                width: parent.width
                text: qsTr("Tip: Works across all Spaces & Full-Screen apps. You can also drag the window by its top bar.")
                color: Theme.panelTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }

        }
    }
    ScrollHandle { flickable: page }
}
