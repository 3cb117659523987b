import QtQuick
import QtQuick.Templates as T
import Lumivale.Controls

// A drop-down over a choice model (roles choiceId and label), bound to one
// value. Built on the templates so that no control style is loaded for it.
T.ComboBox {
    id: control

    property string value
    property string accessibleName
    signal picked(string value)

    textRole: "label"
    valueRole: "choiceId"
    // Follows the model too: its rows may arrive after the value.
    currentIndex: count > 0 ? indexOfValue(value) : -1
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Theme.fieldHeight
    focusPolicy: Qt.TabFocus
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    Accessible.role: Accessible.ComboBox
    Accessible.name: accessibleName
    onActivated: picked(currentValue)
    Keys.onReturnPressed: popup.open()

    background: Rectangle {
        radius: Theme.radius
        color: Theme.dark ? Theme.slateDeep : Theme.lightGrey
        border.width: 1
        border.color: control.visualFocus ? Theme.focusRing : Theme.panelBorder
        opacity: control.enabled ? 1 : Theme.disabledOpacity
    }
    contentItem: Text {
        leftPadding: 10
        rightPadding: 30
        verticalAlignment: Text.AlignVCenter
        text: control.displayText
        color: Theme.panelText
        font: control.font
        elide: Text.ElideRight
    }
    indicator: Icon {
        x: control.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.iconSizeSmall
        height: Theme.iconSizeSmall
        name: "chevron-down"
        color: Theme.panelTextDim
    }

    // Qt 6.4's qmllint does not see this file's ids inside a component (the engine does).
    // qmllint disable unqualified
    delegate: T.ItemDelegate {
        id: choice
        required property int index
        required property string label
        width: ListView.view.width
        implicitHeight: Theme.fieldHeight - 6
        leftPadding: 10
        rightPadding: 10
        text: label
        highlighted: control.highlightedIndex === index
        font: control.font
        Accessible.name: label
        contentItem: Text {
            text: choice.label
            verticalAlignment: Text.AlignVCenter
            color: Theme.panelText
            font: choice.font
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: choice.highlighted ? (Theme.dark ? Theme.slateLine : Theme.lightLine) : "transparent"
        }
    }

    // qmllint enable unqualified

    popup: T.Popup {
        y: control.height + 4
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 240)
        padding: 4
        contentItem: ListView {
            implicitHeight: contentHeight
            clip: true
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollIndicator.vertical: T.ScrollIndicator {
                contentItem: Rectangle {
                    implicitWidth: 4
                    radius: 2
                    color: Theme.grey
                }
            }
        }
        background: Rectangle {
            radius: Theme.radius
            color: Theme.panelBackground
            border.width: 1
            border.color: Theme.panelBorder
        }
    }
}
