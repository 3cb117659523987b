import QtQuick
import Lumivale.Answer

// A full-width row of a menu that acts on a click.
HudButton {
    width: parent ? parent.width : 0
    height: 32
    contentAlignment: Qt.AlignLeft
    Accessible.role: Accessible.MenuItem
}
