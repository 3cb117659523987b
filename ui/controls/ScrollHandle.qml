import QtQuick
import Lumivale.Controls

// A panel's vertical scroll bar, declared beside its flickable and drawn in
// it, over the content: a thin handle on the flickable's right edge that
// shows while it scrolls or the pointer holds the handle, then fades;
// dragging the handle scrolls. Plain Qt Quick items, so that no control
// library is loaded for it.
Item {
    id: handle

    required property Flickable flickable
    readonly property real ratio: flickable.visibleArea.heightRatio
    readonly property bool active: flickable.moving || drag.pressed

    parent: flickable
    x: flickable.width - width
    z: 1
    width: 10
    height: flickable.height
    visible: flickable.visible && ratio < 1

    Rectangle {
        id: thumb
        x: 2
        width: 6
        height: Math.max(width, handle.ratio * (handle.height - 4))
        y: 2 + Math.max(0, Math.min(1 - handle.ratio, handle.flickable.visibleArea.yPosition)) * (handle.height - 4)
        radius: width / 2
        color: drag.pressed ? Theme.greyDim : Theme.grey
        opacity: 0

        states: State {
            name: "active"
            when: handle.active
            PropertyChanges { thumb.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: thumb; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    // Dragging moves the content by as much as the handle's share of it.
    MouseArea {
        id: drag
        anchors.fill: parent
        property real pressY
        property real pressContentY
        onPressed: (mouse) => { pressY = mouse.y; pressContentY = handle.flickable.contentY }
        onPositionChanged: (mouse) => handle.scrollBy(mouse.y - pressY, pressContentY)
    }
    function scrollBy(distance, from) {
        const range = flickable.contentHeight - flickable.height
        const moved = distance / Math.max(1, (height - 4) * (1 - ratio)) * range
        flickable.contentY = flickable.originY + Math.max(0, Math.min(range, from - flickable.originY + moved))
    }
}
