import QtQuick
import QtTest
import Lumivale.Answer

// The answer panel in a window: a streamed answer drawn as blocks without
// rebuilding the finished ones, paging, expand, copy and the speech state.
Item {
    id: window
    width: 700
    height: 700

    Component {
        id: panelComponent
        AnswerPanel { width: 680 }
    }

    SignalSpy { id: spy }

    function findItem(item, test) {
        if (!item)
            return null
        if (test(item))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findItem(item.children[i], test)
            if (found)
                return found
        }
        return null
    }
    function named(root, name) {
        const found = findItem(root, i => i.objectName === name)
        if (!found)
            throw new Error("no item " + name)
        return found
    }
    function shown(item) {
        for (let i = item; i; i = i.parent)
            if (!i.visible)
                return false
        return true
    }
    function delegates(root) {
        const list = []
        const collect = item => {
            if (item.kind !== undefined && item.spans !== undefined && item.plainText !== undefined)
                list.push(item)
            for (let i = 0; i < item.children.length; ++i)
                collect(item.children[i])
        }
        collect(root)
        return list
    }

    TestCase {
        name: "AnswerPanel"
        when: windowShown

        function test_aStreamedAnswerAppendsBlocksAndKeepsTheFinishedOnes() {
            const panel = createTemporaryObject(panelComponent, window, { question: "Tell me about a conflict", generating: true })
            verify(shown(named(panel, "caret")))
            verify(!shown(named(panel, "placeholder")))
            panel.panelState.blocks.append("**Situation:** two teams\n")
            panel.panelState.blocks.append("**Action:** I set up a weekly sync\n- one\n")
            tryVerify(() => delegates(panel).length === 3, 5000, "the blocks are drawn")
            const first = delegates(panel)[0]
            panel.panelState.blocks.append("```python\nprint('hi')\n```\n## Say this\n1. First")
            tryVerify(() => delegates(panel).length === 6, 5000, "the blocks are drawn")
            compare(delegates(panel)[0], first, "a finished block is never rebuilt")
            verify(findItem(panel, i => i.text === "SITUATION" && shown(i)) !== null)
            verify(findItem(panel, i => i.text === "Copy" && shown(i)) !== null)
            verify(findItem(panel, i => i.text === "PYTHON" && shown(i)) !== null)

            panel.generating = false
            verify(!shown(named(panel, "caret")))
        }

        function test_theCodeBlocksCopyButtonCopiesTheCode() {
            const panel = createTemporaryObject(panelComponent, window)
            panel.panelState.blocks.reset("```js\nlet a = 1;\n```")
            const copy = findItem(panel, i => i.text === "Copy" && i.clicked !== undefined)
            verify(copy)
            mouseClick(copy)
            tryCompare(copy, "text", "Copied")
            compare(copy.tooltip, "Copied code!")
            tryCompare(copy, "text", "Copy", 5000)
        }

        function test_pagingButtonsAndBadge_data() {
            return [
                { tag: "empty", count: 0, index: -1, previous: false, next: false, badge: false },
                { tag: "one", count: 1, index: 0, previous: false, next: false, badge: false },
                { tag: "three at 1", count: 3, index: 1, previous: true, next: true, badge: true },
                { tag: "three at the newest", count: 3, index: 2, previous: true, next: false, badge: true },
            ]
        }
        function test_pagingButtonsAndBadge(data) {
            const history = createTemporaryQmlObject("import QtQuick; ListModel {}", window)
            for (let i = 0; i < data.count; ++i)
                history.append({ question: "q" + i })
            const panel = createTemporaryObject(panelComponent, window, { history: history, historyIndex: data.index })
            compare(named(panel, "previousQuestion").enabled, data.previous)
            compare(named(panel, "nextQuestion").enabled, data.next)
            const badge = named(panel, "historyBadge")
            compare(shown(badge), data.badge)
            if (data.badge) {
                compare(findItem(badge, i => i.text !== undefined).text, String(data.count))
                // Drawn at full strength, whether "next" can be pressed or not.
                let strength = 1
                for (let i = badge; i; i = i.parent)
                    strength *= i.opacity
                compare(strength, 1)
            }
            spy.target = panel
            spy.signalName = "nextRequested"
            spy.clear()
            mouseClick(named(panel, "nextQuestion"))
            compare(spy.count, data.next ? 1 : 0)
        }

        function test_expandSetsTheHeightTo640() {
            const panel = createTemporaryObject(panelComponent, window)
            compare(panel.height, 620)
            mouseClick(named(panel, "expandButton"))
            compare(panel.height, 640)
            compare(named(panel, "expandButton").tooltip, "Contract panel")
        }

        function test_copyIsDisabledWithoutQuestionOrAnswer() {
            const panel = createTemporaryObject(panelComponent, window)
            verify(!named(panel, "copyButton").enabled)
            panel.question = "Why?"
            verify(named(panel, "copyButton").enabled)
            mouseClick(named(panel, "copyButton"))
            tryCompare(named(panel, "copyButton"), "tooltip", "Copied to clipboard!")
            compare(named(panel, "footerCopy").tooltip, "Copied to clipboard!")
        }

        function test_thePillGivesWayToTheAnswer() {
            const panel = createTemporaryObject(panelComponent, window, { question: "Why?", pauseStatus: "pausing" })
            const pill = named(panel, "statusPill")
            verify(shown(pill))
            verify(findItem(pill, i => i.text === "Pause detected · answering in 2s...") !== null)
            panel.generating = true
            verify(!shown(pill))
            panel.question = ""
            compare(named(panel, "waitingText").text, "Pause detected · generating answer in 2s...")
        }

        // A click leaves the window manager alone; the move starts once the
        // pressed pointer has gone the drag distance, and only once. The same
        // on the header's background and on its drag button.
        function test_draggingTheHeaderMovesTheWindow_data() {
            return [
                { tag: "background", handle: p => p, x: 300, y: 30 },
                { tag: "drag button", handle: p => findItem(p, i => i.tooltip === "Drag Panel"), x: -1, y: -1 },
            ]
        }

        function test_draggingTheHeaderMovesTheWindow(data) {
            const panel = createTemporaryObject(panelComponent, window)
            const handle = data.handle(panel)
            verify(handle !== null)
            const x = data.x < 0 ? handle.width / 2 : data.x
            const y = data.y < 0 ? handle.height / 2 : data.y
            const distance = Qt.styleHints.startDragDistance
            spy.target = panel
            spy.signalName = "dragRequested"
            spy.clear()
            mouseClick(handle, x, y)
            mousePress(handle, x, y)
            mouseMove(handle, x + distance - 1, y, -1, Qt.LeftButton)
            compare(spy.count, 0)
            mouseMove(handle, x + distance, y, -1, Qt.LeftButton)
            compare(spy.count, 1)
            mouseMove(handle, x + 3 * distance, y + 10, -1, Qt.LeftButton)
            mouseRelease(handle, x + 3 * distance, y + 10)
            compare(spy.count, 1)
        }
    }
}
