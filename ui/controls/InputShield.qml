import QtQuick

// The back of an overlay: presses, wheel turns and the hovering pointer stop
// here, so nothing beneath reacts, lights up or keeps showing its tooltip.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.AllButtons
    onWheel: (wheel) => { wheel.accepted = true }
}
