import QtQuick
import QtTest
import Lumivale.Practice

// The practice screen against a scripted service: its sizes and collapse,
// the scorecard's colours and the way on, the unavailable states, and what
// Exit and Switch to Live send.
Item {
    id: window
    width: 1080
    height: 740

    Component {
        id: hudComponent
        PracticeHud {
            anchors.fill: parent
            token: "tok"
            sessionId: "s-1"
            jobTitle: "Staff Platform Engineer"
        }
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

    readonly property var deck: ({ questions: [
        "Tell me about a migration you led end to end.",
        "How did you handle an outage at 3 a.m.?",
        "Why this team?"] })

    TestCase {
        id: testCase
        name: "PracticeHud"
        when: windowShown

        function openHud() {
            script.reset()
            script.answer("generate-questions", 200, window.deck)
            const hud = createTemporaryObject(hudComponent, window)
            tryCompare(hud.practice, "generating", false, 5000)
            return hud
        }
        function save(name) {
            if (script.screenshotDir === "")
                return
            wait(300)
            grabImage(window).save(script.screenshotDir + "/practice-" + name + ".png")
        }
        function evaluate(hud, text) {
            hud.practice.answerText = text
            mouseClick(named(hud, "evaluateButton"))
            tryCompare(hud.practice, "evaluating", false, 5000)
        }

        function test_openingAndCollapsingSizeTheWindow() {
            const hud = openHud()
            const sizes = script.commands("resize_app_window").map(s => [s.width, s.height])
            compare(sizes, [[1080, 740], [1080, 740]])
            verify(named(hud, "questionText").text.includes("Tell me about a migration you led end to end."))
            compare(named(hud, "questionCounter").text, "Question 1 of 3")
            mouseClick(named(hud, "collapseButton"))
            verify(!shown(named(hud, "practiceBody")))
            verify(shown(named(hud, "exitPracticeButton")))
            compare(named(hud, "collapseButton").tooltip, "Expand practice HUD")
            compare(script.commands("resize_app_window").pop(), { width: 1080, height: 60 })
            mouseClick(named(hud, "collapseButton"))
            compare(script.commands("resize_app_window").pop(), { width: 1080, height: 740 })
        }

        function test_scorePillColours_data() {
            return [
                { tag: "8.5", score: 8.5, text: "★ 8.5 / 10", tone: "#10b981" },
                { tag: "7.0", score: 7.0, text: "★ 7.0 / 10", tone: "#f59e0b" },
                { tag: "6.9", score: 6.9, text: "★ 6.9 / 10", tone: "#f43f5e" },
            ]
        }
        function test_scorePillColours(data) {
            const hud = openHud()
            script.answer("evaluate-response", 200, { score: data.score, star_breakdown: { action: "Profiled first." }, feedback: "• Quantify it." })
            evaluate(hud, "We moved four hundred services without downtime.")
            compare(named(hud, "scoreText").text, data.text)
            compare(named(hud, "scoreText").color, data.tone)
            compare(named(hud, "feedbackText").text, "• Quantify it.")
            verify(shown(named(hud, "breakdown")))
        }

        function test_proceedGoesOnUntilTheLastQuestion() {
            const hud = openHud()
            script.answer("evaluate-response", 200, { score: 9 })
            evaluate(hud, "An answer long enough to score.")
            compare(named(hud, "proceedButton").text, "Proceed to Question 2")
            mouseClick(named(hud, "proceedButton"))
            compare(hud.practice.index, 1)
            verify(!shown(named(hud, "proceedButton")))
            mouseClick(named(hud, "nextButton"))
            evaluate(hud, "Another answer long enough.")
            verify(!shown(named(hud, "proceedButton")))
            verify(!named(hud, "nextButton").enabled)
        }

        // No answer from the service: no score anywhere, a retry, and labelled tips.
        function test_unavailableStatesShowNoInventedResult() {
            const hud = openHud()
            script.answer("evaluate-response", 503, {})
            script.answer("ideal-answer", 500, {})
            evaluate(hud, "We moved four hundred services without downtime.")
            verify(shown(named(hud, "evaluationUnavailable")))
            verify(!shown(named(hud, "scorePill")))
            verify(!shown(named(hud, "breakdown")))
            mouseClick(named(hud, "idealButton"))
            tryCompare(hud.practice, "idealLoading", false, 5000)
            verify(shown(named(hud, "idealUnavailable")))
            compare(named(hud, "idealButton").text, "Hide Ideal")
            save("unavailable")

            script.answer("evaluate-response", 200, { score: 8 })
            mouseClick(named(hud, "evaluationRetryButton"))
            tryCompare(named(hud, "scoreText"), "text", "★ 8.0 / 10", 5000)
            verify(!shown(named(hud, "evaluationUnavailable")))
        }

        function test_exitSavesWhatWasAnswered() {
            const hud = openHud()
            spy.clear()
            spy.target = hud
            spy.signalName = "backToMenuRequested"
            hud.practice.answerText = "Typed, not evaluated."
            mouseClick(named(hud, "exitPracticeButton"))
            compare(spy.count, 1)
            compare(script.commands("resize_app_window").pop(), { width: 440, height: 600 })
            tryVerify(() => script.bodies("sessions/s-1").length === 1, 5000)
            compare(script.bodies("sessions/s-1")[0].transcript,
                    "Interviewer: Tell me about a migration you led end to end.\nCandidate: Typed, not evaluated.")
            tryVerify(() => script.bodies("sessions/s-1/ai").length === 1, 5000)
        }

        function test_switchToLiveSavesNothing() {
            const hud = openHud()
            spy.clear()
            spy.target = hud
            spy.signalName = "switchToLiveRequested"
            hud.practice.answerText = "Typed, not evaluated."
            mouseClick(named(hud, "switchToLiveButton"))
            compare(spy.count, 1)
            compare(script.commands("resize_app_window").pop(), { width: 440, height: 600 })
            wait(300)
            compare(script.bodies("sessions/s-1").length, 0)
        }

        function test_speechNeverBlocksTyping() {
            const hud = openHud()
            mouseClick(named(hud, "speakButton"))
            verify(hud.practice.listening)
            compare(named(hud, "speakButton").text, "Stop Mic")
            script.hear("I led the move")
            verify(shown(named(hud, "listeningState")))
            script.hear("I led the move of our billing system to a new database")
            verify(hud.practice.pauseDetected)
            mouseClick(named(hud, "speakButton"))
            verify(!hud.practice.listening)
            verify(!shown(named(hud, "listeningState")))
            compare(named(hud, "answerArea").text, "I led the move of our billing system to a new database")
        }

        function test_aMicrophoneThatDoesNotOpenSaysWhy_data() {
            return [
                { tag: "none", check: "no_device", text: "No microphone found. You can type your answer directly." },
                { tag: "busy", check: "busy",
                  text: "The microphone is in use by another program. You can type your answer directly." },
                { tag: "refused", check: "denied",
                  text: "The system refused the microphone. You can type your answer directly." },
            ]
        }
        function test_aMicrophoneThatDoesNotOpenSaysWhy(data) {
            const hud = openHud()
            script.setMicrophone(data.check)
            mouseClick(named(hud, "speakButton"))
            verify(!hud.practice.listening)
            compare(named(hud, "speakButton").text, "Speak Answer")
            const alert = named(hud, "recognitionAlert")
            verify(shown(alert))
            verify(findItem(alert, i => i.text === data.text && shown(i)) !== null)
            if (data.tag === "refused")
                save("microphone-refused")

            const area = named(hud, "answerArea")
            mouseClick(area)
            keyClick(Qt.Key_O)
            keyClick(Qt.Key_K)
            compare(hud.practice.answerText, "ok")
        }

        function test_screenshots() {
            if (script.screenshotDir === "")
                skip("LUMIVALE_SCREENSHOT_DIR is not set")
            const hud = openHud()
            tryVerify(() => script.said().length === 1, 5000)
            save("question-read-aloud")
            script.finishSpeaking()
            mouseClick(named(hud, "speakButton"))
            script.hear("In my last role I led the migration of our billing system from a single database to sharded storage")
            save("listening")
            mouseClick(named(hud, "speakButton"))
            script.answer("evaluate-response", 200, {
                score: 8.7,
                star_breakdown: {
                    situation: "Billing ran on one overloaded database that failed at month end.",
                    task: "You owned the migration and its zero-downtime constraint.",
                    action: "Dual writes, shadow reads and a staged cut-over show real technical depth.",
                    result: "Name the numbers: latency, cost and incidents before and after."
                },
                feedback: "• Clear ownership of a hard problem.\n• Quantify the outcome: p99 and cost.\n• Say what you would do differently."
            })
            evaluate(hud, hud.practice.answerText)
            save("scorecard")
            script.answer("ideal-answer", 200, { ideal_answer: "**Situation**: Our billing database hit its limits every month end.\n\n**Task**: I owned moving it to sharded storage without downtime.\n\n**Action**: I added dual writes, compared shadow reads for two weeks and cut over one tenant group at a time.\n\n**Result**: p99 fell from 900 ms to 120 ms and month-end incidents stopped." })
            mouseClick(named(hud, "idealButton"))
            tryCompare(hud.practice, "idealLoading", false, 5000)
            save("ideal-answer")
        }
    }
}
