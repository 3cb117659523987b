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

    Component {
        id: headerComponent
        HeaderBar { width: 440 }
    }

    TestCase {
        name: "HudApp"
        when: windowShown

        // The pill claims invisibility only where the platform keeps the HUD out of captures.
        function test_thePillClaimsOnlyWhatThePlatformKeeps_data() {
            return [
                { tag: "hidden from capture", capable: true, pill: "STEALTH" },
                { tag: "seen by capture", capable: false, pill: "VISIBLE IN SHARES" },
            ]
        }
        function test_thePillClaimsOnlyWhatThePlatformKeeps(data) {
            const header = createTemporaryObject(headerComponent, root, { hiddenFromCapture: data.capable })
            compare(findChild(header, "capturePill").text, data.pill)
        }

        // Signed out. Each way a pairing ends without a sign-in shows under
        // the button, which stays where it was.
        function test_pairingFailuresShowUnderTheButton() {
            compare(HudApp.view, "sign-in")
            const pair = findChild(view, "pairButton")
            const failure = findChild(view, "pairingFailure")
            const line = findChild(failure, "pairingFailureLine")
            const retry = findChild(line, "retryButton")
            const buttonY = pair.mapToItem(view, 0, 0).y
            verify(!failure.visible)

            const ways = [
                { link: "lumivale://?token=forged", answer: () => driver.answerCheck(false, ""),
                  text: "The sign-in link was refused: its token is not valid. Pair again.", retry: false },
                { link: "lumivale://?token=unchecked", answer: () => driver.answerCheckUnanswered(),
                  text: "Could not check the sign-in link: the assistant service did not answer.", retry: true },
            ]
            for (const way of ways) {
                driver.receiveLink(way.link)
                way.answer()
                verify(failure.visible, way.link)
                compare(line.text, way.text)
                compare(retry.visible, way.retry)
                // The column lays itself out at the next frame.
                tryVerify(() => pair.mapToItem(view, 0, 0).y === buttonY, 1000, way.link)
                verify(failure.mapToItem(view, 0, failure.height).y <= view.height)
            }

            // Retry checks the link again; a foreign account is then asked about.
            mouseClick(retry)
            compare(driver.openChecks(), 1)
            verify(!retry.enabled)
            driver.answerCheck(true, "eve@example.com")
            verify(HudApp.signInQuestion)
            verify(!failure.visible)
            mouseClick(findChild(view, "cancelSignIn"))
            verify(!HudApp.signInQuestion)
            verify(failure.visible)
            compare(line.text, "The sign-in was cancelled.")
            verify(!retry.visible)
            compare(driver.storedToken, "")
        }

        // Signed out, collapsed: the question opens the window first, and its
        // buttons stay inside it even for the longest e-mail address.
        function test_questionOpensACollapsedWindow() {
            compare(HudApp.view, "sign-in")
            HudApp.collapsed = true
            compare(driver.lastWindowSize, Qt.size(440, 48))
            const email = "a".repeat(242) + "@example.com"
            driver.receiveLink("lumivale://?token=long")
            driver.answerCheck(true, email)
            verify(HudApp.signInQuestion)
            compare(HudApp.collapsed, false)
            compare(driver.lastWindowSize, Qt.size(440, 600))
            HudApp.toggleCollapsed()
            compare(HudApp.collapsed, false)
            compare(findChild(view, "questionText").text, "Sign in as " + email + "?")
            for (const name of ["cancelSignIn", "confirmSignIn"]) {
                const button = findChild(view, name)
                const at = button.mapToItem(view, 0, 0)
                verify(at.x >= 0 && at.x + button.width <= view.width, name)
                verify(at.y >= 0 && at.y + button.height <= view.height, name)
            }
            mouseClick(findChild(view, "cancelSignIn"))
            verify(!HudApp.signInQuestion)
            compare(HudApp.pairingError, "The sign-in was cancelled.")
        }

        function test_signInAndAForeignLink() {
            compare(HudApp.view, "sign-in")
            const pair = findChild(view, "pairButton")
            verify(pair)
            compare(pair.text, "Pair with Lumivale Web")
            compare(findChild(view, "invisibilityLine").text, "This platform cannot hide the HUD from screen sharing")
            compare(findChild(view, "capturePill").text, "VISIBLE IN SHARES")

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

        // Signed in by the test before. A check that gets no answer keeps the
        // user in, with a line above the list and its Retry.
        function test_signInCheckLineAndItsRetry() {
            compare(HudApp.view, "session-list")
            const list = findChild(view, "sessionListSlot")
            tryCompare(list, "status", Loader.Ready)
            const line = findChild(list.item, "tokenCheckLine")
            verify(line)
            verify(!line.visible)

            HudApp.retryTokenCheck()
            driver.answerCheckUnanswered()
            verify(line.visible)
            compare(line.text, "Could not check your sign-in: the assistant service did not answer.")
            compare(HudApp.view, "session-list")
            compare(driver.storedToken, "foreign")

            const retry = findChild(line, "retryButton")
            compare(retry.text, "Retry")
            const counter = HudApp.refreshCounter
            mouseClick(retry)
            compare(driver.openChecks(), 1)
            compare(HudApp.refreshCounter, counter + 1)
            verify(!retry.enabled)
            driver.answerCheck(true, "")
            verify(!line.visible)
            verify(retry.enabled)
        }

        // Signed in by the test before: the list, the connect screen and the
        // position panel in their places, wired to HudApp.
        function test_theSignedInScreensAndThePanel() {
            compare(HudApp.view, "session-list")
            const list = findChild(view, "sessionListSlot")
            tryCompare(list, "status", Loader.Ready)
            verify(list.visible)
            compare(list.item.token, "foreign")
            compare(list.item.refreshCounter, HudApp.refreshCounter)

            list.item.startSession("s1", { id: "s1", company_name: "ACME", mode: "Mock Interview" })
            compare(HudApp.view, "connect")
            compare(HudApp.mode, "mock")
            const connect = findChild(view, "connectSlot")
            tryCompare(connect, "status", Loader.Ready)
            verify(!list.visible)
            tryCompare(connect, "y", findChild(view, "moreButton").parent.parent.height)
            compare(connect.item.session.company_name, "ACME")
            const counter = HudApp.refreshCounter
            connect.item.back()
            compare(HudApp.view, "session-list")
            compare(HudApp.refreshCounter, counter + 1)

            // The panel covers the button that opened it: the button's label goes.
            const reposition = findChild(view, "repositionButton")
            const panel = findChild(view, "positionSlot")
            mouseMove(reposition, 5, 5)
            tryVerify(function() { return reposition.tooltipItem.shown }, 5000)
            mouseClick(reposition)
            verify(panel.visible)
            tryVerify(function() { return !reposition.tooltipItem.shown }, 5000)
            panel.item.state.choosePosition("top-right")
            panel.item.closed()
            verify(!panel.item)
            // Before a session the panel is made anew at each opening but keeps its choice.
            mouseClick(reposition)
            compare(panel.item.state.position, "top-right")
            panel.item.closed()
            mouseMove(view, 10, 300)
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
            mouseMove(more, 5, 5)
            tryVerify(function() { return more.tooltipItem.shown }, 5000)
            mouseClick(more)
            verify(menu.visible)
            // The pointer stays on the button: its label must not cover its own menu.
            verify(!more.tooltipItem.shown)
            wait(300)
            verify(!more.tooltipItem.shown)
            mouseClick(more)
            verify(!menu.visible)
            tryVerify(function() { return more.tooltipItem.shown }, 5000)
        }
    }
}
