import QtQuick
import QtTest
import Lumivale.Controls

Item {
    id: root
    width: 440
    height: 600

    IconButton {
        id: closeButton
        x: 200
        y: 100
        iconName: "x"
        tooltip: "Close HUD"
        tooltipShortcut: "Ctrl+W"
    }
    IconButton {
        id: disabledButton
        x: 300
        y: 100
        enabled: false
        iconName: "move"
        tooltip: "Reposition Screen"
    }
    PrimaryButton {
        id: primary
        x: 20
        y: 300
        text: "Pair with Lumivale Web"
        iconName: "external-link"
    }
    TextInputField {
        id: field
        x: 20
        y: 400
        placeholderText: "Search company or role..."
    }

    SignalSpy { id: primaryClicks; target: primary; signalName: "clicked" }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_tooltipAppearsAfterTheDelayBelowItsButton() {
            mouseMove(root, 10, 10)
            mouseMove(closeButton, 5, 5)
            // Never before its delay.
            wait(40)
            verify(!closeButton.tooltipItem.shown)
            tryVerify(function() { return closeButton.tooltipItem.shown }, 5000)
            const bubble = closeButton.tooltipItem.bubble
            const below = closeButton.mapToItem(bubble.parent, 0, closeButton.height)
            compare(bubble.y, below.y + 8)
            fuzzyCompare(bubble.x + bubble.width / 2, below.x + closeButton.width / 2, 0.5)
            // Its label sits above everything in the window.
            compare(bubble.parent.z, 2147483647)
            // Leaving hides it.
            mouseMove(root, 10, 10)
            tryVerify(function() { return !closeButton.tooltipItem.shown }, 5000)
        }

        function test_disabledButtonShowsNoTooltip() {
            mouseMove(disabledButton, 5, 5)
            wait(400)
            verify(!disabledButton.tooltipItem.shown)
            mouseMove(root, 10, 10)
        }

        function test_buttonsActivateFromTheKeyboard() {
            primaryClicks.clear()
            primary.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(primaryClicks.count, 3)
        }

        function test_busyButtonCannotBePressedAndSaysSo() {
            primary.busyText = "Opening Browser..."
            primary.busy = true
            verify(!primary.enabled)
            compare(primary.Accessible.name, "Opening Browser...")
            primary.busy = false
            compare(primary.Accessible.name, "Pair with Lumivale Web")
        }

        function test_controlsHaveAccessibleNames() {
            compare(closeButton.Accessible.name, "Close HUD")
            compare(closeButton.Accessible.role, Accessible.Button)
            compare(field.Accessible.name, "Search company or role...")
            compare(field.Accessible.role, Accessible.EditableText)
        }
    }
}
