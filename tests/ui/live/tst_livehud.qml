import QtQuick
import QtTest
import Lumivale.Live
import Lumivale.Controls
import Lumivale.Client

// The live HUD against a scripted service: opening and collapsing sizes,
// the keyboard table, the ask dialog, the options menu and click-through,
// the toast, a streamed answer with history paging, and copy.
Item {
    id: window
    width: 1080
    height: 740

    // A token whose payload names the account.
    readonly property string token: "h." + Qt.btoa(JSON.stringify({ email: "ada@example.com" })).replace(/=+$/, "") + ".s"

    // A stand-in for the desktop behind the transparent HUD.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#3b4252" }
            GradientStop { position: 1; color: "#1f2937" }
        }
    }

    Component {
        id: hudComponent
        LiveHud { anchors.fill: parent; token: window.token; sessionId: "s-1" }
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
    function buttonWithTooltip(root, tooltip) {
        const found = findItem(root, i => i.tooltip === tooltip && i.clicked !== undefined && shown(i))
        if (!found)
            throw new Error("no button " + tooltip)
        return found
    }
    function openHud(properties) {
        script.clearCommands()
        const hud = testCase.createTemporaryObject(hudComponent, window, properties || {})
        testCase.tryVerify(() => script.hasClient(), 5000)
        testCase.tryCompare(named(hud, "connectionText"), "text", "Connected", 5000)
        return hud
    }

    TestCase {
        id: testCase
        name: "LiveHud"
        when: windowShown

        // The options menu is made as it opens: its rows are laid out at the next frame.
        function openOptions(hud) {
            mouseClick(named(hud, "optionsButton"))
            const menu = named(hud, "optionsMenu")
            waitForRendering(menu)
            return menu
        }

        function save(name) {
            if (script.screenshotDir === "")
                return
            wait(300) // let the tooltips and animations settle
            grabImage(window).save(script.screenshotDir + "/live-" + name + ".png")
        }

        // Each answer's footer says how long it took to start, from the
        // interviewer's pause; a screen's answer, begun before it is shown, says nothing.
        function test_latencyLine() {
            const hud = openHud()
            script.send({ type: "pause_status", status: "speaking" })
            script.send({ type: "pause_status", status: "pausing" })
            script.send({ type: "question_detected", text: "Why Qt?", speaker: "Interviewer" })
            tryVerify(() => named(hud, "answerLoader").item !== null, 5000)
            const line = () => named(hud, "latencyText")
            verify(!line().visible)
            script.send({ type: "llm_token", token: "Because" })
            tryVerify(() => line().visible, 5000)
            verify(/^· heard \d+\.\d\d s · first word \d+\.\d\d s$/.test(line().text), line().text)
            script.send({ type: "llm_end" })
            script.send({ type: "question_detected", text: "Reverse a list", speaker: "Screen" })
            script.send({ type: "llm_token", token: "Walk it once." })
            tryCompare(hud.session, "fullAnswer", "Walk it once.", 5000)
            verify(!line().visible)
        }

        function test_screenshots() {
            if (script.screenshotDir === "")
                skip("LUMIVALE_SCREENSHOT_DIR is not set")
            const hud = openHud()
            save("expanded")
            mouseMove(named(hud, "answerButton"))
            save("chip-tooltip")
            mouseMove(hud, 5, 735)
            script.send({ type: "pause_status", status: "speaking" })
            script.send({ type: "pause_status", status: "pausing" })
            wait(150)
            script.send({ type: "transcript", text: "Tell me about a time you made a slow report fast.", speaker: "Interviewer", is_final: true })
            script.send({ type: "question_detected", text: "Tell me about a time you made a slow report fast.", speaker: "Interviewer" })
            const answer = "## Say this\n**Situation**: Monday reports timed out for every customer.\n"
                + "**Task**: make them finish before the *board meeting*.\n"
                + "**Action**: profiled with `EXPLAIN ANALYZE`, then added an index:\n"
                + "```sql\nCREATE INDEX invoices_created ON invoices (created_at);\n```\n"
                + "**Result**: p95 fell from **8 s** to **300 ms**.\n"
                + "- measure first\n- change one thing at a time\n"
                + "Key Takeaway: measure before you tune."
            const pieces = answer.match(/[^]{1,12}/g)
            for (let i = 0; i < pieces.length; ++i)
                script.send({ type: "llm_token", token: pieces[i] })
            tryCompare(hud.session, "fullAnswer", answer, 10000)
            wait(200)
            save("streamed-star-answer")
            script.send({ type: "llm_end" })
            tryVerify(() => !hud.session.isGenerating, 5000)
            const menu = openOptions(hud)
            save("options-menu")
            mouseClick(named(menu, "keyboardButton"))
            waitForRendering(menu)
            named(menu, "optionsScroll").contentY = named(menu, "keyboardButton").y - 4
            save("keyboard-section")
            named(menu, "optionsScroll").contentY = 0
            mouseClick(named(menu, "keyboardButton"))
            const hint = named(menu, "privateHint")
            mouseMove(hint.control)
            tryVerify(() => hint.shown, 5000)
            save("private-hint")
            mouseClick(named(hud, "optionsButton"))
            mouseMove(hud, 5, 735)
            script.send({ type: "question_detected", text: "How do you keep a report fast?", speaker: "Interviewer" })
            script.send({ type: "llm_token", token: "- measure it every release" })
            script.send({ type: "llm_end" })
            tryVerify(() => hud.session.qaHistory.count === 2 && !hud.session.isGenerating, 5000)
            save("history-badge")
            hud.collapsed = true
            save("collapsed")
        }

        function test_openingAndCollapsingSizeTheWindow() {
            const hud = openHud()
            const sizes = script.commands("resize_app_window")
            compare(sizes[0].width, 1080)
            compare(sizes[0].height, 740)
            hud.collapsed = true
            verify(!shown(named(hud, "panels")))
            verify(shown(named(hud, "controlBar")))
            const last = script.commands("resize_app_window").pop()
            compare([last.width, last.height], [1080, 60])
            hud.collapsed = false
            compare(script.commands("resize_app_window").pop().height, 740)
        }

        function test_theKeyboardTable() {
            const hud = openHud()
            verify(hud.answerShown)
            keyClick(Qt.Key_J, Qt.ControlModifier)
            verify(!hud.answerShown)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            verify(hud.answerShown)
            keyClick(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier)
            verify(hud.askShown)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            verify(!hud.askShown)
            keyClick(Qt.Key_Backspace, Qt.ControlModifier | Qt.ShiftModifier)
            compare(hud.toast.text, "Transcript cleared")
            keyClick(Qt.Key_Backspace, Qt.ControlModifier)
            compare(hud.toast.text, "Answer cleared")
        }

        // Asked for from outside the window: by a system-wide key, or by name
        // as `--action` asks. The ask dialog takes the keyboard only while open.
        function test_actionsAskedForFromOutsideTheWindow() {
            const hud = openHud()
            verify(script.pressGlobalKey("Ctrl+Alt+Return"))
            verify(!hud.answerShown)
            verify(script.pressGlobalKey("Ctrl+Alt+S"))
            verify(hud.answerShown)
            const before = script.keyboardCalls().length
            // Another program holds Ctrl+Alt+K: the action is still there by name.
            verify(!script.pressGlobalKey("Ctrl+Alt+K"))
            verify(!hud.askShown)
            GlobalKeys.triggered("ask")
            verify(hud.askShown)
            tryVerify(() => named(hud, "askInput").activeFocus)
            compare(script.keyboardCalls().slice(before), ["take"])
            GlobalKeys.triggered("ask")
            verify(!hud.askShown)
            compare(script.keyboardCalls().slice(before), ["take", "giveBack"])
            verify(script.pressGlobalKey("Ctrl+Alt+Shift+C"))
            compare(hud.toast.text, "Transcript cleared")
            verify(script.pressGlobalKey("Ctrl+Alt+C"))
            compare(hud.toast.text, "Answer cleared")
            verify(script.pressGlobalKey("Ctrl+Alt+P"))
            verify(hud.clickThrough)
            verify(script.pressGlobalKey("Ctrl+Alt+P"))
            verify(!hud.clickThrough)
            // The window's own actions are the shell's: the HUD's state stays.
            verify(script.pressGlobalKey("Ctrl+Alt+H"))
            verify(hud.answerShown && !hud.askShown && !hud.clickThrough)
        }

        // A chip shows the system-wide key where one is bound, else the
        // window's own key; in this platform's words either way.
        function test_theChipsShowKeysThatWork() {
            if (Qt.platform.os === "osx")
                skip("the Linux and Windows words")
            const hud = openHud()
            compare(named(hud, "answerButton").chip, "Ctrl+Alt+Return")
            compare(named(hud, "screenshotButton").chip, "Ctrl+Alt+S")
            // Its key is another program's: the window's own key is what works.
            compare(named(hud, "chatButton").chip, "Ctrl+K")
            verify(findItem(hud, i => i.chip === "Ctrl+Alt+Shift+C") !== null)
            verify(findItem(hud, i => i.chip === "Ctrl+Alt+C") !== null)
            verify(findItem(hud, i => typeof i.chip === "string" && i.chip.indexOf("⌘") >= 0) === null)
        }

        // The Keyboard section names the key another program holds, and records a new one.
        function test_theKeyboardSection() {
            const hud = openHud()
            const menu = openOptions(hud)
            mouseClick(named(menu, "keyboardButton"))
            const note = named(menu, "keyboardNote-ask")
            tryCompare(note, "text", "Ctrl+Alt+K is taken by another program")
            verify(shown(note))
            const before = script.keyboardCalls().length
            mouseClick(named(menu, "keyButton-ask"))
            compare(named(menu, "keyButton-ask").text, "Press keys…")
            compare(script.keyboardCalls().slice(before), ["take"])
            keyClick(Qt.Key_J, Qt.ControlModifier | Qt.AltModifier)
            tryCompare(named(menu, "keyButton-ask"), "text", "Ctrl+Alt+J")
            compare(script.keyboardCalls().slice(before), ["take", "giveBack"])
            compare(named(hud, "chatButton").chip, "Ctrl+Alt+J")
            verify(script.pressGlobalKey("Ctrl+Alt+J"))
            verify(hud.askShown)
            GlobalKeys.resetBinding("ask")
            // The list is drawn afresh from the new bindings.
            tryCompare(named(menu, "keyboardNote-ask"), "text", "Ctrl+Alt+K is taken by another program")
            compare(named(hud, "chatButton").chip, "Ctrl+K")
        }

        function test_theAskDialogTakesTheKeyboardAndKeepsUnsentText() {
            const hud = openHud()
            const before = script.keyboardCalls().length
            mouseClick(named(hud, "chatButton"))
            const input = named(hud, "askInput")
            tryVerify(() => input.activeFocus)
            compare(script.keyboardCalls().slice(before), ["take"])
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            keyClick(Qt.Key_Escape)
            verify(!hud.askShown)
            compare(script.keyboardCalls().slice(before), ["take", "giveBack"])
            mouseClick(named(hud, "chatButton"))
            tryVerify(() => input.activeFocus)
            compare(input.text, "hi")
            verify(named(hud, "askButton").enabled)
            keyClick(Qt.Key_Return)
            verify(!hud.askShown)
            compare(input.text, "")
            tryVerify(() => script.sent("ask_question").length === 1, 5000)
            compare(script.sent("ask_question")[0].text, "hi")
        }

        // Typed, closed unsent, then the HUD collapses (or not) and the dialog opens again.
        function test_unsentTextGoesWhenTheHudCollapses_data() {
            return [
                { tag: "collapsed before any question", sentFirst: false, collapse: true, left: "" },
                { tag: "collapsed after a question was sent", sentFirst: true, collapse: true, left: "" },
                { tag: "kept after a question was sent", sentFirst: true, collapse: false, left: "hi" },
            ]
        }
        function test_unsentTextGoesWhenTheHudCollapses(data) {
            const hud = openHud()
            const input = named(hud, "askInput")
            const type = (text) => {
                mouseClick(named(hud, "chatButton"))
                tryVerify(() => input.activeFocus)
                for (const key of text)
                    keyClick(key)
            }
            if (data.sentFirst) {
                type("q")
                keyClick(Qt.Key_Return)
                tryVerify(() => script.sent("ask_question").length > 0, 5000)
            }
            type("hi")
            keyClick(Qt.Key_Escape)
            verify(!hud.askShown)
            if (data.collapse) {
                hud.collapsed = true
                hud.collapsed = false
            }
            mouseClick(named(hud, "chatButton"))
            tryVerify(() => input.activeFocus)
            compare(input.text, data.left)
        }

        function test_theOptionsMenuSettingsAndLanguages() {
            const hud = openHud()
            const menu = openOptions(hud)
            verify(shown(menu))
            compare(named(menu, "accountLine").text, "ada@example.com")
            const decrease = buttonWithTooltip(menu, "Decrease Opacity (-5%)")
            for (let i = 0; i < 3; ++i)
                mouseClick(decrease)
            compare(hud.settings.opacity, 0.8)
            mouseClick(buttonWithTooltip(menu, "Increase Font Size"))
            compare(named(menu, "fontBadge").text, "+1")
            mouseClick(named(menu, "menuLanguageButton"))
            // The list is made as it opens: wait until it is laid out.
            const spanish = findItem(menu, i => i.text === "Spanish" && i.clicked !== undefined && shown(i))
            tryVerify(() => spanish.y > 0)
            mouseClick(spanish)
            compare(hud.settings.language, "Spanish")
            compare(hud.session.selectedLanguage, "Spanish")
            verify(shown(menu), "choosing a language leaves the menu open")
            // A press outside the menu closes it.
            mousePress(hud, 100, 400)
            mouseRelease(hud, 100, 400)
            verify(!hud.optionsOpen)
            tryVerify(() => findItem(hud, i => i.objectName === "optionsMenu") === null, 2000, "the menu is gone")
        }

        function test_thePrivateSwitchFollowsClickThrough() {
            const hud = openHud()
            openOptions(hud)
            const privateSwitch = named(hud, "privateSwitch")
            verify(!privateSwitch.checked)
            mouseClick(privateSwitch)
            verify(hud.clickThrough)
            verify(privateSwitch.checked)
            const button = named(hud, "clickThroughButton")
            verify(shown(button))
            tryVerify(() => script.commands("set_selective_click_through").length === 1)
            const on = script.commands("set_selective_click_through")[0]
            compare(on.enabled, true)
            const area = button.mapToItem(hud, 0, 0, button.width, button.height)
            compare(on.rects.length, 1)
            compare(on.rects[0].x, Math.max(0, area.x - 16))
            compare(on.rects[0].width, area.width + 32)
            mouseClick(button)
            verify(!hud.clickThrough)
            verify(!privateSwitch.checked, "the switch shows that click-through went off")
            const off = script.commands("set_selective_click_through")[1]
            compare(off.enabled, false)
            compare(off.rects.length, 0)
        }

        // The switch's hover text claims no more than the platform keeps.
        function test_thePrivateHintSaysWhatThePlatformKeeps_data() {
            return [
                { tag: "hidden from capture", capable: true, hint: "Stealth mode hides HUD from screen shares" },
                { tag: "seen by capture", capable: false, hint: "Click-through: clicks pass to the window below" },
            ]
        }
        function test_thePrivateHintSaysWhatThePlatformKeeps(data) {
            const hud = openHud({ hiddenFromCapture: data.capable })
            const menu = openOptions(hud)
            const hint = named(menu, "privateHint")
            mouseMove(hint.control)
            tryVerify(() => hint.shown, 5000)
            verify(findItem(hint.bubble, i => i.text === data.hint) !== null, "drawn: " + hint.text)
            mouseMove(hud, 100, 400)
        }

        // The clickable area wraps the floating button wherever it moves:
        // a toast pushes it down and takes it back up when it goes.
        function test_theClickableAreaFollowsTheButton() {
            const hud = openHud()
            const button = named(hud, "clickThroughButton")
            const expected = () => {
                const r = button.mapToItem(hud, 0, 0, button.width, button.height)
                return [Math.max(0, r.x - 16), Math.max(0, r.y - 16), r.width + 32, r.height + 32]
            }
            const sent = () => script.commands("set_selective_click_through").map(
                call => call.enabled ? [call.rects[0].x, call.rects[0].y, call.rects[0].width, call.rects[0].height] : [])
            hud.setClickThrough(true)
            tryVerify(() => sent().length === 1)
            const alone = expected()
            compare(sent()[0], alone)
            hud.toast.show("Answer cleared")
            tryVerify(() => sent().length === 2, 2000, "measured again under the toast")
            compare(sent()[1], expected())
            compare(sent()[1][1], alone[1] + 42)
            tryVerify(() => sent().length === 3, 6000, "measured again when the toast goes")
            compare(sent()[2], alone)
            hud.setClickThrough(false)
            compare(sent().pop(), [])
            hud.toast.show("Transcript cleared")
            wait(200)
            compare(sent().length, 4, "nothing is sent while click-through is off")
        }

        function test_aFailedScreenReadNamesThePlatformsReason() {
            const hud = openHud()
            hud.answerShown = false
            mouseClick(buttonWithTooltip(hud, "Capture Screen / Snip"))
            compare(hud.toast.text, "⚠️ Screen capture failed: screencapture failed to capture screen: "
                                    + "lumivale-screencap: cannot connect to the X server")
            verify(hud.answerShown)
        }

        // A part of the HUD by its rectangle in the window.
        function windowRect(hud, name) {
            const item = named(hud, name)
            const r = item.mapToItem(null, 0, 0, item.width, item.height)
            return [r.x, r.y, r.width, r.height]
        }
        function holds(area, rect) {
            return area.some(drawn => drawn.every((v, i) => Math.abs(v - rect[i]) < 0.01))
        }
        function holdsParts(hud, names) {
            const area = script.drawnArea()
            return names.every(name => holds(area, windowRect(hud, name)))
        }

        function test_theWindowIsCutToWhatTheHudDraws() {
            const hud = openHud()
            const panels = ["answerLoader", "transcriptPanel"]
            tryVerify(() => holdsParts(hud, ["controlBar"].concat(panels)), 2000, "bar and both panels")
            hud.askShown = true
            hud.optionsOpen = true
            hud.toast.show("Answer cleared")
            tryVerify(() => holdsParts(hud, ["controlBar", "askDialog", "optionsMenu", "toast"].concat(panels)),
                      2000, "with the dialog, menu and toast")

            hud.askShown = false
            hud.optionsOpen = false
            const shownPanels = panels.map(name => windowRect(hud, name))
            hud.collapsed = true
            tryVerify(() => holdsParts(hud, ["controlBar"]) && !shownPanels.some(rect => holds(script.drawnArea(), rect)),
                      2000, "collapsed: the bar without the panels")
            hud.settings.zoomIn()
            tryVerify(() => holdsParts(hud, ["controlBar"]), 2000, "zoomed")

            hud.destroy()
            tryVerify(() => script.drawnArea().length === 0, 2000, "the whole window again")
        }

        function test_meetingAudioAsksForTheOutputFirst() {
            const hud = openHud()
            const button = named(hud, "sharedAudioButton")
            compare(button.tooltip, "Shared Audio: Stopped (Click to share audio)")
            mouseClick(button)
            tryVerify(() => findItem(hud, i => i.text === "Choose Meeting Audio" && shown(i)), 5000, "the output picker")
            verify(!hud.session.isSharedAudioActive, "nothing is captured before the choice")
            keyClick(Qt.Key_Return)
            tryVerify(() => hud.session.isSharedAudioActive)
            compare(button.tooltip, "Shared Audio: Listening live (Click to stop)")
            compare(button.tint, Theme.rose)
            // Stopping asks nothing.
            mouseClick(button)
            verify(!hud.session.isSharedAudioActive)
            verify(!findItem(hud, i => i.text === "Choose Meeting Audio" && shown(i)))
        }

        function test_aMicrophoneErrorOffersToEnableIt() {
            script.failMicrophone("the device is busy")
            const hud = openHud()
            script.failMicrophone("")
            const mic = named(hud, "micButton")
            tryVerify(() => mic.tooltip.startsWith("Microphone error: "), 5000)
            verify(mic.tooltip.indexOf("the device is busy") >= 0, mic.tooltip)
            compare(mic.tint, Theme.amber)
            script.clearCommands()
            mouseClick(mic)
            compare(script.commands("open_privacy_settings").length, 1)
            compare(script.commands("open_privacy_settings")[0].settingType, "microphone")
            tryCompare(mic, "tooltip", "Microphone: Active (Click to mute)")
            compare(mic.tint, Theme.hudText)
        }

        // A call as it idles: the meeting's audio attached, a line heard and an
        // answer shown, nobody speaking. The clock alone draws, once a second.
        function test_anIdleCallDrawsOnlyTheClock() {
            const hud = openHud()
            script.send({ type: "transcript", text: "Why this team?", speaker: "Interviewer", is_final: true })
            script.send({ type: "question_detected", text: "Why this team?", speaker: "Interviewer" })
            script.send({ type: "llm_token", token: "**Situation:** one" })
            script.send({ type: "llm_end" })
            tryVerify(() => hud.session.fullAnswer !== "" && !hud.session.isGenerating, 5000)
            mouseClick(named(hud, "sharedAudioButton"))
            tryVerify(() => findItem(hud, i => i.text === "Choose Meeting Audio" && shown(i)), 5000, "the output picker")
            keyClick(Qt.Key_Return)
            tryVerify(() => hud.session.isSharedAudioActive)
            verify(shown(named(hud, "sharedAudioDot")))
            verify(!hud.session.isSpeaking)
            mouseMove(window, 4, window.height - 4)
            wait(500)
            script.countFrames(hud.Window.window)
            wait(2500)
            verify(script.frames() <= 4, script.frames() + " frames in 2.5 s")
        }

        // Every icon drawn is one of the set: a missing one draws nothing.
        function test_everyIconShownIsInTheSet() {
            const hud = openHud()
            hud.askShown = true
            hud.optionsOpen = true
            waitForRendering(named(hud, "optionsMenu"))
            const missing = []
            const collect = item => {
                if (!item.visible)
                    return
                if (item.valid !== undefined && item.name !== undefined && item.name !== "" && !item.valid)
                    missing.push(item.name)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(hud)
            verify(findItem(hud, i => i.name === "message-circle" && shown(i)) !== null, "the waiting line's icon")
            compare(missing, [])
        }

        function test_aServiceWithoutAProviderSaysSo_data() {
            return [
                { tag: "no speech recognizer", speech: false, model: true, transcribes: false,
                  notice: "This assistant service has no speech recognizer: nothing will be transcribed." },
                { tag: "no language model", speech: true, model: false, transcribes: true,
                  notice: "This assistant service has no language model: answers cannot be generated." },
                { tag: "both", speech: true, model: true, transcribes: true, notice: "" },
            ]
        }
        function test_aServiceWithoutAProviderSaysSo(row) {
            const hud = openHud()
            const notice = named(hud, "serviceNotice")
            // A service that says nothing of its providers (an older one): no line.
            verify(!shown(notice))
            verify(shown(named(hud, "transcriptEmpty")))
            script.send({ type: "capabilities", speech_to_text: row.speech, language_model: row.model })
            tryCompare(named(hud, "serviceNoticeText"), "text", row.notice, 5000)
            compare(shown(notice), row.notice !== "")
            // The empty panel's promise that speech will transcribe holds only with a recognizer.
            compare(shown(named(hud, "transcriptEmpty")), row.transcribes)
            if (!row.speech)
                save("no-recognizer")
        }

        // Every control, the options menu's and the ask dialog's included,
        // has a name for assistive technology and is reached with Tab.
        function test_everyControlHasANameAndTakesTheKeyboard() {
            const hud = openHud()
            hud.askShown = true
            hud.optionsOpen = true
            const controls = []
            const collect = item => {
                if (!item.visible)
                    return
                // The session timer looks like a button but only shows the time.
                if (item.focusPolicy !== undefined && item.clicked !== undefined && item.Accessible.role !== Accessible.StaticText)
                    controls.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(hud)
            for (const name of ["endButton", "askButton", "signOutButton", "privateSwitch"])
                verify(controls.some(control => control.objectName === name), name)
            for (const control of controls) {
                verify(control.Accessible.name !== "", "no name: " + control + " " + control.objectName)
                verify((control.focusPolicy & Qt.TabFocus) !== 0, "no Tab: " + control.Accessible.name)
            }
            // A disabled control is passed over, as everywhere.
            const usable = controls.filter(control => control.enabled)
            const reached = new Set()
            usable[0].forceActiveFocus()
            for (let i = 0; i < usable.length * 2 && !usable.every(control => reached.has(control)); ++i) {
                reached.add(hud.Window.activeFocusItem)
                keyClick(Qt.Key_Tab)
            }
            const missed = usable.filter(control => !reached.has(control)).map(control => control.Accessible.name)
            compare(missed, [])
        }

        // An hour's call: the panel follows the newest line, and holds items
        // only for the lines near the view.
        function test_aLongTranscriptFollowsTheNewestLine() {
            const hud = openHud()
            for (let i = 1; i <= 300; ++i)
                script.send({ type: "transcript", text: "Line " + i, speaker: "Interviewer", is_final: true })
            tryCompare(hud.session.transcriptList, "count", 300, 5000)
            const panel = named(hud, "transcriptPanel")
            const lineShown = text => findItem(panel, i => i.speaker !== undefined && i.text === text && shown(i)) !== null
            // The view settles during the frames after a change, so these wait
            // for it rather than for one frame, which a busy machine can deliver
            // before the change has been laid out.
            const inView = item => {
                const top = item.mapToItem(panel, 0, 0).y
                return top >= 0 && top + item.height <= panel.height
            }
            tryVerify(() => lineShown("Line 300"), 5000, "the newest line")
            const newest = findItem(panel, i => i.speaker !== undefined && i.text === "Line 300")
            tryVerify(() => inView(newest), 5000, "the newest line is in view")
            verify(!lineShown("Line 1"), "the first lines have no items")

            script.send({ type: "transcript", text: "Being said", speaker: "Interviewer", is_final: false })
            const interim = named(panel, "interimBox")
            tryVerify(() => shown(interim) && inView(interim), 5000, "the line being said is in view")
        }

        function test_toastsEmptyTheSlotAfterThreeSeconds() {
            const hud = openHud()
            keyClick(Qt.Key_Backspace, Qt.ControlModifier)
            verify(shown(named(hud, "toast")))
            tryCompare(hud.toast, "text", "", 6000)
            verify(!shown(named(hud, "toast")))
        }

        function test_aStreamedAnswerPagesAndCopies() {
            const hud = openHud()
            script.send({ type: "question_detected", text: "First question?", speaker: "Interviewer" })
            script.send({ type: "llm_token", token: "**Situation:** one" })
            script.send({ type: "llm_end" })
            tryCompare(hud.session, "fullAnswer", "**Situation:** one", 5000)
            tryVerify(() => !hud.session.isGenerating, 5000)
            script.send({ type: "question_detected", text: "Second question?", speaker: "Interviewer" })
            script.send({ type: "llm_token", token: "Two" })
            script.send({ type: "llm_end" })
            tryCompare(hud.session, "fullAnswer", "Two", 5000)
            tryVerify(() => findItem(hud, i => i.text === "SITUATION") === null)
            const badge = named(hud, "historyBadge")
            tryVerify(() => shown(badge))
            keyClick(Qt.Key_Left, Qt.ControlModifier)
            tryCompare(hud.session, "currentQuestion", "First question?")
            GlobalKeys.triggered("next")
            tryCompare(hud.session, "currentQuestion", "Second question?")
            GlobalKeys.triggered("previous")
            tryCompare(hud.session, "currentQuestion", "First question?")
            tryVerify(() => findItem(hud, i => i.text === "SITUATION" && shown(i)) !== null)
            mouseClick(named(hud, "copyButton"))
            compare(script.clipboard(), "Question: First question?\n\nAnswer: **Situation:** one")
        }

        function test_endSavesAndReturnsToTheMenu() {
            const hud = openHud()
            spy.target = hud
            spy.signalName = "backToMenuRequested"
            spy.clear()
            mouseClick(named(hud, "endButton"))
            compare(spy.count, 1)
            const last = script.commands("resize_app_window").pop()
            compare([last.width, last.height], [440, 640])
            // The save and the notes request go out through the outbox.
            tryVerify(() => script.requests("PATCH", "/api/sessions/s-1") === 1, 10000)
            tryVerify(() => script.requests("POST", "/api/sessions/s-1/ai") === 1, 10000)
        }
    }
}
