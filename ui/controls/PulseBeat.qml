import QtQuick

// The beat of a pulsing mark (listening, speaking): it flips `low` once per
// half period, so a pulse costs two frames a period. A smooth animation asks
// for every frame the display offers, which on the software scene graph is
// most of what a listening screen costs.
Timer {
    property bool low: false

    interval: 700
    repeat: true
    onTriggered: low = !low
    onRunningChanged: if (!running) low = false
}
