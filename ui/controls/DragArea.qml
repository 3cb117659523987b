import QtQuick

// Where a press may move the window. The move starts only once the pointer,
// still pressed, has gone the platform's drag distance. A window manager
// asked for a move at the press can miss a quick release and stay in its
// move mode, holding the keyboard and carrying the window with the pointer;
// a plain click here asks nothing of it.
MouseArea {
    id: area

    // The pressed pointer went far enough: start the window's move now.
    signal moveRequested()

    property point pressedAt
    property bool moveAsked: false

    acceptedButtons: Qt.LeftButton
    onPressed: (mouse) => {
        pressedAt = Qt.point(mouse.x, mouse.y)
        moveAsked = false
    }
    onPositionChanged: (mouse) => {
        if (moveAsked || !pressed)
            return
        const travelled = Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y)
        if (travelled < Qt.styleHints.startDragDistance)
            return
        moveAsked = true
        moveRequested()
    }
}
