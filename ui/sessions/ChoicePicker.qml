import QtQuick
import Lumivale.Controls

// A drop-down over a choice model (roles choiceId and label), bound to one
// value. Its list opens over the window, below the picker: a click on a row
// picks it, a click beside the list closes it; from the keyboard, Space or
// Enter opens it, Up and Down move through it, Enter picks, Escape closes.
// Plain Qt Quick items, so that no control library is loaded for it.
ButtonBase {
    id: control

    property var model
    property string value
    property string accessibleName
    property bool open: false
    // The row the keyboard is on while the list is open.
    property int highlightedIndex: -1
    signal picked(string value)

    readonly property int count: model ? model.count : 0
    readonly property string displayText: count > 0 ? model.labelOf(value) : ""

    implicitHeight: Theme.fieldHeight
    Accessible.role: Accessible.ComboBox
    Accessible.name: accessibleName
    Accessible.description: displayText
    onClicked: open ? choose(highlightedIndex) : showList()
    onEnabledChanged: if (!enabled) open = false
    Keys.onUpPressed: if (open) highlightedIndex = Math.max(0, highlightedIndex - 1)
    Keys.onDownPressed: if (open) highlightedIndex = Math.min(count - 1, highlightedIndex + 1)
    Keys.onEscapePressed: (event) => { event.accepted = open; open = false }

    function showList() {
        highlightedIndex = Math.max(0, model.indexOf(value))
        open = count > 0
    }
    function choose(row) {
        open = false
        if (row >= 0)
            picked(model.idAt(row))
    }

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: Theme.radius
        color: Theme.dark ? Theme.slateDeep : Theme.lightGrey
        border.width: 1
        border.color: control.visualFocus ? Theme.focusRing : Theme.panelBorder
    }
    Text {
        anchors.fill: parent
        leftPadding: 10
        rightPadding: 30
        verticalAlignment: Text.AlignVCenter
        text: control.displayText
        color: Theme.panelText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        elide: Text.ElideRight
    }
    Icon {
        x: control.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.iconSizeSmall
        height: Theme.iconSizeSmall
        name: "chevron-down"
        color: Theme.panelTextDim
    }

    Loader {
        active: control.open
        parent: control.Window.window ? control.Window.window.contentItem : control
        anchors.fill: parent
        // Over the screens, beneath the tooltips.
        z: Theme.tooltipZ - 1
        sourceComponent: listComponent
    }

    // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
    // qmllint disable unqualified
    Component {
        id: listComponent

        Item {
            InputShield { onPressed: control.open = false }

            Rectangle {
                readonly property point corner: control.mapToItem(parent, 0, control.height + 4)
                x: corner.x
                y: corner.y
                width: control.width
                height: Math.min(choices.contentHeight + 8, 240)
                radius: Theme.radius
                color: Theme.panelBackground
                border.width: 1
                border.color: Theme.panelBorder
                Accessible.role: Accessible.List
                Accessible.name: control.accessibleName
                InputShield {}

                ListView {
                    id: choices
                    anchors.fill: parent
                    anchors.margins: 4
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: control.model
                    currentIndex: control.highlightedIndex
                    highlightMoveDuration: 0

                    delegate: ButtonBase {
                        id: choice
                        required property int index
                        required property string label
                        width: ListView.view.width
                        implicitHeight: Theme.fieldHeight - 6
                        focusPolicy: Qt.NoFocus
                        text: label
                        Accessible.role: Accessible.ListItem
                        onClicked: control.choose(index)

                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            radius: Theme.radiusSmall
                            visible: choice.hovered || choice.index === control.highlightedIndex
                            color: Theme.dark ? Theme.slateLine : Theme.lightLine
                        }
                        Text {
                            anchors.fill: parent
                            leftPadding: 10
                            rightPadding: 10
                            verticalAlignment: Text.AlignVCenter
                            text: choice.label
                            color: Theme.panelText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            elide: Text.ElideRight
                        }
                    }
                }
                ScrollHandle { flickable: choices }
            }
        }
    }
    // qmllint enable unqualified
}
