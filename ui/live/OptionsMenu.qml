import QtQuick
import QtQml
import Lumivale.Controls
import Lumivale.Answer
import Lumivale.Live

// The options: account, dashboard, privacy, zoom, opacity, font size,
// language, auto answer, and the ways out. Its tooltips appear above.
Rectangle {
    id: root

    required property HudViewSettings settings
    property string token
    property bool clickThrough
    // Whether the platform keeps the HUD out of screen captures and shares.
    property bool hiddenFromCapture
    property bool autoAnswer: true
    property real maxHeight: 600
    property bool languagesOpen
    property bool keyboardOpen
    readonly property bool recordingKeys: keyboardLoader.item ? (keyboardLoader.item as KeyboardSection).recording : false

    signal dashboardClicked()
    signal privateClicked()
    signal editClicked()
    signal repositionClicked()
    signal signOutClicked()

    width: 256
    height: Math.min(rows.implicitHeight + 16, maxHeight)
    radius: Theme.radius
    color: Theme.menuBackground
    border.width: 1
    border.color: Theme.hudDivider
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Options & Settings"
    // Drawn as one picture, so the HUD's opacity shows what lies beneath the
    // menu rather than the menu's own background through each of its rows.
    // Only while open; the picture is redrawn only when the menu changes.
    layer.enabled: visible

    // A press here is the menu's own, never one "outside" it.
    MouseArea {
        anchors.fill: parent
    }

    Flickable {
        objectName: "optionsScroll"
        anchors.fill: parent
        anchors.margins: 8
        contentHeight: rows.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: rows
            width: parent.width

            Text {
                objectName: "accountLine"
                width: parent.width
                leftPadding: 8
                bottomPadding: 6
                text: HudRules.accountLine(root.token)
                elide: Text.ElideRight
                color: Theme.hudTextDim
                font.family: Theme.fontFamily
                font.pixelSize: 11
            }
            MenuItemButton {
                iconName: "layout-dashboard"
                text: "Dashboard"
                onClicked: root.dashboardClicked()
            }
            OptionRow {
                iconName: "shield-check"
                label: "Private"
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13
                    height: 13
                    name: "info"
                    color: Theme.hudTextDim
                    Tooltip {
                        objectName: "privateHint"
                        // Where captures see the HUD, the switch gives click-through and nothing more.
                        text: root.hiddenFromCapture ? "Stealth mode hides HUD from screen shares"
                                                     : "Click-through: clicks pass to the window below"
                        side: "top"
                    }
                }
                ToggleSwitch {
                    objectName: "privateSwitch"
                    text: "Private"
                    checked: root.clickThrough
                    onToggled: {
                        checked = Qt.binding(() => root.clickThrough)
                        root.privateClicked()
                    }
                }
            }
            OptionRow {
                iconName: "zoom-in"
                label: "Zoom " + root.settings.zoom + "%"
                HudButton { iconName: "plus"; tooltip: "Zoom In (+5%)"; tooltipSide: "top"; onClicked: root.settings.zoomIn() }
                HudButton { iconName: "minus"; tooltip: "Zoom Out (-5%)"; tooltipSide: "top"; onClicked: root.settings.zoomOut() }
                HudButton { iconName: "rotate-ccw"; tooltip: "Reset Zoom (100%)"; tooltipSide: "top"; onClicked: root.settings.resetZoom() }
            }
            OptionRow {
                iconName: "sparkles"
                label: "Opacity " + Math.round(root.settings.opacity * 100) + "%"
                HudButton { iconName: "plus"; tooltip: "Increase Opacity (+5%)"; tooltipSide: "top"; onClicked: root.settings.increaseOpacity() }
                HudButton { iconName: "minus"; tooltip: "Decrease Opacity (-5%)"; tooltipSide: "top"; onClicked: root.settings.decreaseOpacity() }
                HudButton { iconName: "rotate-ccw"; tooltip: "Reset Opacity (95%)"; tooltipSide: "top"; onClicked: root.settings.resetOpacity() }
            }
            OptionRow {
                iconName: "type"
                label: "Font size"
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: fontBadge.implicitWidth + 10
                    height: 18
                    radius: 9
                    color: Theme.greenSoft
                    Text {
                        id: fontBadge
                        objectName: "fontBadge"
                        anchors.centerIn: parent
                        text: root.settings.fontBadge
                        color: Theme.greenBright
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
                HudButton { iconName: "plus"; tooltip: "Increase Font Size"; tooltipSide: "top"; onClicked: root.settings.increaseFont() }
                HudButton { iconName: "minus"; tooltip: "Decrease Font Size"; tooltipSide: "top"; onClicked: root.settings.decreaseFont() }
                HudButton { iconName: "rotate-ccw"; tooltip: "Reset Font Size"; tooltipSide: "top"; onClicked: root.settings.resetFont() }
            }
            MenuItemButton {
                objectName: "menuLanguageButton"
                iconName: "globe"
                text: root.settings.language + (root.languagesOpen ? "  ▴" : "  ▾")
                fontSize: 12
                onClicked: root.languagesOpen = !root.languagesOpen
            }
            Flickable {
                objectName: "menuLanguages"
                visible: root.languagesOpen
                width: parent.width
                height: Math.min(192, languageColumn.implicitHeight)
                contentHeight: languageColumn.implicitHeight
                clip: true
                Column {
                    id: languageColumn
                    width: parent.width
                    Repeater {
                        // Made only while open: some names need fonts of their own, megabytes of them.
                        model: root.languagesOpen ? root.settings.menuLanguages : null
                        delegate: LanguageEntry {}
                        onItemAdded: (index, item) => {
                            const entry = item as LanguageEntry
                            entry.settings = root.settings
                            entry.menuRule = true
                            entry.picked.connect(() => { root.languagesOpen = false })
                        }
                    }
                }
            }
            OptionRow {
                iconName: "zap"
                label: "Auto Answer"
                ToggleSwitch {
                    objectName: "autoAnswerSwitch"
                    text: "Auto Answer"
                    checked: root.autoAnswer
                    onToggled: root.autoAnswer = checked
                }
            }
            MenuItemButton {
                objectName: "keyboardButton"
                iconName: "keyboard"
                text: "Keyboard" + (root.keyboardOpen ? "  ▴" : "  ▾")
                fontSize: 12
                onClicked: root.keyboardOpen = !root.keyboardOpen
            }
            Loader {
                id: keyboardLoader
                width: parent.width
                active: root.keyboardOpen
                visible: active
                sourceComponent: KeyboardSection {}
            }
            MenuItemButton {
                iconName: "square-pen"
                text: "Edit"
                onClicked: root.editClicked()
            }
            MenuItemButton {
                iconName: "monitor"
                text: "Reposition Screen"
                onClicked: root.repositionClicked()
            }
            MenuItemButton {
                objectName: "signOutButton"
                iconName: "log-out"
                text: "Sign Out"
                tint: Theme.rose
                onClicked: root.signOutClicked()
            }
        }
    }
}
