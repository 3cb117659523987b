import QtQuick
import QtQuick.Templates as T
import Lumivale.Controls

// A panel's vertical scroll bar: a thin handle that shows while the panel
// scrolls or the pointer holds it, then fades. Built on the templates so
// that no control style is loaded for it.
T.ScrollBar {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 2
    minimumSize: width / height

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: width / 2
        color: control.pressed ? Theme.greyDim : Theme.grey
        opacity: 0

        states: State {
            name: "active"
            when: control.active && control.size < 1
            PropertyChanges { control.contentItem.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: control.contentItem; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }
}
