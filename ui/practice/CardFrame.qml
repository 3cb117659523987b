import QtQuick
import Lumivale.Controls

// The frame of a practice card: a dark rounded panel with a faint border,
// its content laid out in a padded column.
Rectangle {
    default property alias content: column.data
    property alias spacing: column.spacing

    implicitHeight: column.implicitHeight + 32
    radius: Theme.radiusLarge
    color: Theme.darkCard
    border.width: 1
    border.color: Theme.darkBorder

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
    }
}
