import QtQuick
import QtTest
import Lumivale.Sessions
import Lumivale.Position
import Lumivale.Permissions
import Lumivale.Client

// The session list, the creation form, the connect screen with its picker
// and guide, and the position panel, against a recording portal and a
// scripted shell. With LUMIVALE_SCREENSHOT_DIR set, each state is saved.
Item {
    id: window
    width: 440
    height: 552

    readonly property string twoSessions: JSON.stringify({ sessions: [
        { id: "a", title: "ACME - Backend Developer", company_name: "ACME", role: "Backend Developer",
          job_description: "Design and run the payments API", created_at: "2026-10-02T09:00:00Z",
          mode: "Mock Interview", resume_id: "r1" },
        { id: "b", company_name: "Globex", role: "Frontend Developer", created_at: "2026-11-20T09:00:00Z",
          document_id: "d1" },
        { id: "done", company_name: "Old", status: "completed" } ] })

    Component { id: listComponent; SessionList { width: window.width; height: window.height; token: "T" } }
    Component { id: connectComponent; ConnectScreen { width: window.width; height: window.height } }
    Component {
        id: positionComponent
        ScreenPositionPanel {
            width: window.width
            height: 600
            state: ScreenPositionState { windowManager: WindowManager }
        }
    }

    SignalSpy { id: spy }
    SignalSpy { id: frames; signalName: "frameSwapped" }

    function findItem(item, test) {
        if (!item)
            return null
        if (test(item))
            return item
        const children = item.children
        const count = children ? children.length : 0
        let contentSeen = false
        for (let i = 0; i < count; ++i) {
            if (children[i] === item.contentItem)
                contentSeen = true
            const found = findItem(children[i], test)
            if (found)
                return found
        }
        if (!contentSeen && item.contentItem && item.contentItem !== item)
            return findItem(item.contentItem, test)
        return null
    }
    function shownText(root, text) {
        return findItem(root, i => i.text === text && i.visible && isShown(i)) !== null
    }
    function isShown(item) {
        for (let i = item; i; i = i.parent)
            if (!i.visible || i.opacity === 0)
                return false
        return true
    }
    function button(root, text) {
        const found = findItem(root, i => i.text === text && i.clicked !== undefined && isShown(i))
        if (!found)
            throw new Error("no button " + text)
        return found
    }
    function save(test, item, name) {
        if (script.screenshotDir === "")
            return
        const image = test.grabImage(item)
        image.save(script.screenshotDir + "/" + name + ".png")
    }

    TestCase {
        id: listCase
        name: "SessionList"
        when: windowShown

        function init() { script.reset() }

        function test_loadedList() {
            script.answer("/api/sessions", 200, window.twoSessions)
            const list = createTemporaryObject(listComponent, window)
            tryCompare(list.state, "initialLoading", false)
            compare(list.state.sessions.rowCount(), 2)
            tryVerify(() => shownText(list, "ACME"))
            verify(shownText(list, "2 OCT 2026"))
            verify(shownText(list, "Mock Practice"))
            verify(shownText(list, "Live Co-pilot"))
            verify(!shownText(list, "No pending interview dossiers found."))
            wait(50)
            save(listCase, list, "list-loaded")

            // The card menu, then delete.
            mouseClick(findItem(list, i => i.tooltip === "Session options" && isShown(i)))
            verify(list.state.openMenuId !== "")
            verify(shownText(list, "Delete"))
            save(listCase, list, "list-card-menu")
            mouseClick(button(list, "Delete"))
            compare(list.state.sessions.rowCount(), 1)
            tryVerify(() => script.requests("DELETE", "/api/sessions/b") === 1)
        }

        function test_emptyAndFailedList() {
            script.answer("/api/sessions", 200, JSON.stringify({ sessions: [] }))
            const list = createTemporaryObject(listComponent, window)
            tryVerify(() => shownText(list, "No pending interview dossiers found."))
            verify(shownText(list, "Completed sessions can be reviewed with transcripts and AI notes on your Web Dashboard."))
            save(listCase, list, "list-empty")

            script.answer("/api/sessions", 200, window.twoSessions)
            list.state.reload()
            tryCompare(list.state.sessions, "count", 2)
            script.answer("/api/sessions", 500, "{}")
            mouseClick(findItem(list, i => i.tooltip === "Check for updates (Ctrl+R)"))
            tryVerify(() => shownText(list, "Could not load sessions. The portal answered with status 500."))
            compare(list.state.sessions.rowCount(), 2)
            verify(!shownText(list, "No pending interview dossiers found."))
            save(listCase, list, "list-error")
        }

        function test_keysReloadAndLaunchACard() {
            script.answer("/api/sessions", 200, window.twoSessions)
            const list = createTemporaryObject(listComponent, window)
            tryCompare(list.state, "initialLoading", false)
            const before = script.requests("GET", "/api/sessions")
            keyClick(Qt.Key_F5)
            tryVerify(() => script.requests("GET", "/api/sessions") === before + 1)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            tryVerify(() => script.requests("GET", "/api/sessions") === before + 2)

            spy.clear()
            spy.target = list
            spy.signalName = "startSession"
            mouseClick(findItem(list, i => i.text === "Launch HUD" && isShown(i)))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "b")
        }

        function test_pullDownWithTheMouse() {
            script.answer("/api/sessions", 200, window.twoSessions)
            const list = createTemporaryObject(listComponent, window)
            tryCompare(list.state, "initialLoading", false)
            tryCompare(list.state, "refreshing", false)
            const before = script.requests("GET", "/api/sessions")
            mousePress(list, 220, 120)
            mouseMove(list, 220, 170)
            compare(list.state.pullText, "Pull down to refresh")
            mouseMove(list, 220, 220)
            compare(list.state.pullText, "Release to refresh")
            verify(shownText(list, "Release to refresh"))
            save(listCase, list, "list-pull")
            mouseRelease(list, 220, 220)
            tryVerify(() => script.requests("GET", "/api/sessions") === before + 1)
        }

        function test_creationForm() {
            script.answer("/api/sessions", 200, window.twoSessions)
            script.answer("/api/resumes", 200, JSON.stringify({ resumes: [{ id: "r1", title: "Main CV", is_active: true }] }))
            script.answer("/api/documents", 200, JSON.stringify({ documents: [{ id: "d1", title: "Notes", category: "Prep" }] }))
            const list = createTemporaryObject(listComponent, window)
            tryCompare(list.state, "initialLoading", false)
            mouseClick(button(list, "New Session"))
            verify(list.state.formShown)
            tryVerify(() => shownText(list, "New Interview Session"))
            tryVerify(() => shownText(list, "Main CV (Active)"))

            mouseClick(button(list, "Next: Preferences"))
            verify(shownText(list, "Company name is required"))
            verify(shownText(list, "Target role is required (e.g. Frontend Developer)"))
            verify(shownText(list, "Job description is required"))
            save(listCase, list, "form-step1-errors")

            const company = findItem(list, i => i.placeholderText === "e.g. Google, Stripe, Microsoft")
            mouseClick(company)
            verify(company.activeFocus)
            keyClick(Qt.Key_A); keyClick(Qt.Key_C); keyClick(Qt.Key_M); keyClick(Qt.Key_E)
            verify(!shownText(list, "Company name is required"))
            mouseClick(button(list, "Data Analyst"))
            const form = shownModal(list).form
            compare(form.role, "Data Analyst")
            form.jobDescription = "abcd"
            mouseClick(button(list, "Next: Preferences"))
            verify(shownText(list, "Job description must be at least 5 characters"))
            form.jobDescription = "Build dashboards"
            mouseClick(button(list, "Next: Preferences"))
            tryVerify(() => shownText(list, "Session Preferences"))
            save(listCase, list, "form-step2")

            // The language drop-down from the keyboard, then a click beside its list.
            const picker = findItem(list, i => i.Accessible.role === Accessible.ComboBox && i.accessibleName === "Language")
            // The list opens over the whole window, not inside the screen.
            const pickerList = () => findItem(window.parent, i => i.Accessible.role === Accessible.List && i.Accessible.name === "Language")
            const first = form.language
            picker.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(pickerList() !== null && isShown(pickerList()))
            keyClick(Qt.Key_Down)
            save(listCase, window.parent, "form-language-list")
            keyClick(Qt.Key_Return)
            tryVerify(() => pickerList() === null)
            compare(form.language, form.languages.idAt(form.languages.indexOf(first) + 1))
            compare(picker.displayText, form.languages.labelOf(form.language))
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Escape)
            tryVerify(() => pickerList() === null)
            compare(form.language, form.languages.idAt(form.languages.indexOf(first) + 1), "Escape picks nothing")
            mouseClick(picker)
            verify(pickerList() !== null)
            mouseClick(window, 5, 5)
            tryVerify(() => pickerList() === null)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            compare(form.language, first)

            script.answer("/api/sessions", 201, JSON.stringify({ session_id: "s9" }))
            spy.clear()
            spy.target = list
            spy.signalName = "startSession"
            mouseClick(button(list, "Create Session"))
            spy.wait(5000)
            compare(spy.signalArguments[0][0], "s9")
            const sent = JSON.parse(script.lastBody("POST", "/api/sessions"))
            compare(sent.company_name, "acme")
            compare(sent.role, "Data Analyst")
            compare(sent.resume_id, "r1")
            compare(sent.document_id, "d1")
            verify(!list.state.formShown)
        }
    }

    // The creation form's items, when they exist.
    function shownModal(list) {
        return findItem(list, i => i.form !== undefined && i.form !== null && i.closed !== undefined)
    }

    TestCase {
        id: formCase
        name: "CreationFormReopened"
        when: windowShown

        function init() { script.reset() }

        function test_preferencesStayAndTheJobEmpties() {
            script.answer("/api/sessions", 200, window.twoSessions)
            script.answer("/api/resumes", 200, JSON.stringify({ resumes: [{ id: "r1", title: "Main CV" }, { id: "r2", title: "Old CV" }] }))
            script.answer("/api/documents", 200, JSON.stringify({ documents: [{ id: "d1", title: "Notes" }, { id: "d2", title: "Plan" }] }))
            const list = createTemporaryObject(listComponent, window)
            tryCompare(list.state, "initialLoading", false)

            mouseClick(button(list, "New Session"))
            tryVerify(() => shownText(list, "New Interview Session"))
            const first = shownModal(list)
            const form = first.form
            tryCompare(form, "loading", false)
            // What the portal's lists choose by themselves.
            const preselected = [form.resumeId, form.documentId]
            mouseClick(button(list, "Mock Interview"))
            form.company = "Acme"
            form.role = "Dev"
            form.jobDescription = "Build the payments API"
            form.jobLink = "https://jobs.example/1"
            form.resumeId = preselected[0] === "r2" ? "r1" : "r2"
            form.documentId = preselected[1] === "d2" ? "d1" : "d2"
            mouseClick(button(list, "Next: Preferences"))
            tryVerify(() => shownText(list, "Session Preferences"))
            form.language = "German"
            form.model = "chatgpt"
            mouseClick(button(list, "+ Add"))
            const instructions = findItem(list, i => i.accessibleName === "Custom AI Instructions" && isShown(i))
            instructions.text = "Be brief"
            mouseClick(findItem(list, i => i.text === "Save call transcripts and AI answers in history" && i.toggled !== undefined))
            compare(form.saveTranscript, false)

            mouseClick(findItem(list, i => i.tooltip === "Close" && isShown(i)))
            verify(!list.state.formShown)
            tryVerify(() => shownModal(list) === null)

            // A new set of items over the same choices.
            mouseClick(button(list, "New Session"))
            tryVerify(() => shownText(list, "New Interview Session"))
            verify(shownModal(list) !== first)
            tryCompare(form, "loading", false)
            compare(shownModal(list).form, form)
            verify(findItem(list, i => i.text === "Mock Interview" && i.checkable && isShown(i)).checked)
            verify(!findItem(list, i => i.text === "Interview" && i.checkable && isShown(i)).checked)
            for (const name of ["Company Name", "Target Role / Position", "Job Description / Requirements", "Job Link"])
                compare(findItem(list, i => i.accessibleName === name && isShown(i)).text, "", name)
            compare([form.resumeId, form.documentId], preselected, "the choices are made afresh")

            form.company = "Globex"
            form.role = "Dev"
            form.jobDescription = "Ship the app"
            mouseClick(button(list, "Next: Preferences"))
            tryVerify(() => shownText(list, "Session Preferences"))
            compare(findItem(list, i => i.accessibleName === "Language" && i.displayText !== undefined).displayText, "German")
            compare(findItem(list, i => i.accessibleName === "AI Model" && i.displayText !== undefined).displayText, "🚀 ChatGPT (OpenAI)")
            compare(findItem(list, i => i.accessibleName === "Custom AI Instructions" && isShown(i)).text, "Be brief")
            verify(!findItem(list, i => i.text === "Save call transcripts and AI answers in history" && i.toggled !== undefined).checked)

            script.answer("/api/sessions", 201, JSON.stringify({ session_id: "s9" }))
            mouseClick(button(list, "Create Session"))
            tryVerify(() => script.lastBody("POST", "/api/sessions") !== "")
            const sent = JSON.parse(script.lastBody("POST", "/api/sessions"))
            compare([sent.session_type, sent.company_name, sent.job_link, sent.resume_id, sent.language, sent.model,
                     sent.ai_instructions, sent.save_transcript],
                    ["mock", "Globex", "", preselected[0] || null, "German", "chatgpt", "Be brief", false])
        }
    }

    TestCase {
        id: connectCase
        name: "ConnectScreen"
        when: windowShown

        function init() { script.reset() }

        function test_textsAndLaunchWithMeetingAudio() {
            script.reply("check_system_permissions", { microphone: true, screen_capture: true })
            const screen = createTemporaryObject(connectComponent, window,
                                                 { session: { company_name: "ACME", title: "ACME - Dev" } })
            verify(shownText(screen, "Connect Call Session"))
            verify(shownText(screen, "Target: ACME. Ready for live stealth copilot."))
            tryVerify(() => shownText(screen, "Microphone: Ready"))
            // This platform keeps nothing out of capture: no claim that it does.
            verify(!shownText(screen, "Stealth Invisibility Hook"))
            verify(findItem(screen, i => typeof i.text === "string" && i.text.indexOf("cannot hide the HUD") >= 0 && isShown(i)))
            save(connectCase, screen, "connect")

            mouseClick(findItem(screen, i => i.text === "Select Computer Audio Loopback Now"))
            verify(screen.state.loopback)
            spy.clear()
            spy.target = screen
            spy.signalName = "connectRequested"
            mouseClick(button(screen, "Launch Stealth HUD"))
            tryVerify(() => screen.picker.shown)
            verify(screen.picker.outputs.rowCount() > 0)
            verify(shownText(screen, "Choose Meeting Audio"))
            verify(shownText(screen, "Default"))
            save(connectCase, screen, "connect-picker")
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            verify(spy.signalArguments[0][0].id !== "")
        }

        // The check waits on the sound server while the screen goes on drawing, and gives up in time.
        function test_soundServerThatDoesNotAnswer() {
            script.reply("check_system_permissions", { microphone: false, screen_capture: true })
            script.hangMicrophone()
            const screen = createTemporaryObject(connectComponent, window, { session: {} })
            screen.state.probeDeadline = 1500
            frames.target = screen.Window.window
            frames.clear()
            mouseClick(button(screen, "Launch Stealth HUD"))
            verify(screen.state.busy)
            tryVerify(() => shownText(screen, "Verifying Audio..."))
            save(connectCase, screen, "connect-verifying")
            tryVerify(() => !screen.state.busy, 4000)
            verify(frames.count >= 10, "frames drawn while waiting: " + frames.count)
            frames.target = null
            verify(shownText(screen, "The sound system did not answer within 2 seconds, so the microphone could not be checked. Check that PulseAudio or PipeWire is running, then try again."))
            verify(shownText(screen, "Launch Stealth HUD"))
            verify(!screen.state.guide.shown)
            save(connectCase, screen, "connect-no-answer")
            script.releaseMicrophone()
        }

        function test_guideTabsAndTexts() {
            script.reply("check_system_permissions", { microphone: false, screen_capture: true })
            script.microphone("busy")
            const screen = createTemporaryObject(connectComponent, window, { session: {} })
            mouseClick(button(screen, "Launch Stealth HUD"))
            const guide = screen.state.guide
            tryVerify(() => guide.shown)
            compare(guide.tab, "linux")
            verify(shownText(screen, "Microphone Access Required"))
            verify(shownText(screen, "Open Sound Settings"))
            save(connectCase, screen, "guide-mic-linux")
            mouseClick(button(screen, "I've Enabled It"))
            tryVerify(() => guide.error !== "" && shownText(screen, guide.error))
            save(connectCase, screen, "guide-mic-error")
            mouseClick(button(screen, "macOS"))
            compare(guide.error, "")
            verify(shownText(screen, "macOS System Settings Reference"))
            save(connectCase, screen, "guide-mic-macos")
            mouseClick(button(screen, "Windows"))
            verify(shownText(screen, "Open Windows Privacy Settings"))
            save(connectCase, screen, "guide-mic-windows")
            guide.close()
            guide.open("share_audio")
            mouseClick(button(screen, "Linux"))
            verify(shownText(screen, "Meeting Audio Permission Required"))
            verify(shownText(screen, "Continue with Microphone Only (No Headphones)"))
            save(connectCase, screen, "guide-audio-linux")
            spy.clear()
            spy.target = screen
            spy.signalName = "connectRequested"
            mouseClick(findItem(screen, i => i.text === "Continue with Microphone Only (No Headphones)"))
            compare(spy.count, 1)
            verify(!guide.shown)
        }
    }

    TestCase {
        id: positionCase
        name: "ScreenPositionPanel"
        when: windowShown

        function init() { script.reset() }

        function test_monitorsGridAndMessages() {
            script.reply("get_available_monitors", [
                { name: "DUMMY0", x: 0, y: 0, width: 1920, height: 1080, scale_factor: 1, is_current: true },
                { name: "DUMMY1", x: 1920, y: 0, width: 1280, height: 1024, scale_factor: 1, is_current: false } ])
            script.reply("get_auto_follow_screen", true)
            const panel = createTemporaryObject(positionComponent, window)
            tryCompare(panel.state.monitors, "count", 2)
            tryVerify(() => shownText(panel, "DUMMY1"))
            verify(shownText(panel, "1280 × 1024"))
            verify(shownText(panel, "Cycle Screen"))
            verify(shownText(panel, " Active"))
            save(positionCase, panel, "position")
            mouseClick(button(panel, "Bottom Right"))
            compare(panel.state.position, "bottom-right")
            verify(shownText(panel, "Positioned at bottom right"))
            save(positionCase, panel, "position-message")
            mouseClick(button(panel, "DUMMY1"))
            verify(shownText(panel, "Moved to Screen 2"))
            compare(script.commands().indexOf("move_to_monitor") >= 0, true)
        }
    }
}
