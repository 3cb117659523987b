import QtQuick
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Live

// One language of a picker: a check mark when the HUD's language matches it
// by the picker's rule, and a click that chooses it.
HudButton {
    id: root

    required property string modelData
    property HudViewSettings settings
    // The options menu's rule ("contains") rather than the transcript panel's ("begins with").
    property bool menuRule

    signal picked()

    readonly property bool selected: settings !== null && (menuRule ? settings.menuChecks(modelData) : settings.transcriptChecks(modelData))

    width: parent ? parent.width : 0
    height: 26
    contentAlignment: Qt.AlignLeft
    text: modelData
    fontSize: 11
    iconName: selected ? "check" : ""
    tint: selected ? Theme.greenBright : Theme.hudText
    Accessible.role: Accessible.MenuItem
    Accessible.checkable: true
    Accessible.checked: selected
    onClicked: {
        settings.language = modelData
        picked()
    }
}
