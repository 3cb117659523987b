import QtQuick
import QtTest
import Lumivale.App

Item {
    id: root
    width: 440
    height: 600

    HudAppView {
        id: view
        anchors.fill: parent
    }

    TestCase {
        name: "HudApp"
        when: windowShown

        function test_signInAndAForeignLink() {
            compare(HudApp.view, "sign-in")
            const pair = findChild(view, "pairButton")
            verify(pair)
            compare(pair.text, "Pair with Lumivale Web")
            compare(findChild(view, "invisibilityLine").text, "This platform cannot hide the HUD from screen sharing")

            // Keyboard only: Tab reaches the button, Space presses it.
            pair.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(driver.openedPages, 1)
            verify(!pair.enabled)
            compare(pair.Accessible.name, "Opening Browser...")
            tryVerify(function() { return pair.enabled }, 10000)

            // A link that this HUD did not ask for asks first.
            driver.receiveLink("lumivale://?token=foreign")
            driver.answerCheck(true, "eve@example.com")
            compare(HudApp.signInQuestion, true)
            compare(findChild(view, "questionText").text, "Sign in as eve@example.com?")
            compare(driver.storedToken, "")
            mouseClick(findChild(view, "confirmSignIn"))
            compare(HudApp.view, "session-list")
            compare(driver.storedToken, "foreign")
        }

        function test_zheaderCollapsesAndShowsTooltips() {
            const collapse = findChild(view, "collapseButton")
            verify(collapse)
            mouseMove(collapse, 5, 5)
            tryVerify(function() { return collapse.tooltipItem.shown }, 5000)
            compare(collapse.tooltip, "Collapse to compact bar")
            mouseClick(collapse)
            compare(HudApp.collapsed, true)
            compare(collapse.tooltip, "Expand HUD")
            mouseClick(collapse)
            compare(HudApp.collapsed, false)

            const more = findChild(view, "moreButton")
            const menu = findChild(view, "menu")
            mouseClick(more)
            verify(menu.visible)
            mouseClick(more)
            verify(!menu.visible)
        }
    }
}
