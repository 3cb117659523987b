// The practice session's rules against an assistant service on loopback,
// with a fake voice and a fake recogniser.

#include "tests/ui/practice/PracticeFixture.h"
#include "ui/practice/TextToSpeechVoice.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace lumivale;
using namespace lumivale::practice;
using Outcome = PracticeSession::Outcome;
using Step = std::function<void(PracticeFixture &)>;
// Lets a data table hold a Step in a column, so a row can carry the actions to run as well as
// plain values.
Q_DECLARE_METATYPE(Step)

namespace {

// Two questions are the smallest deck with both a move forward and a move back.
const QByteArray twoQuestions = R"({"questions":["First?","Second?"]})";
// At 41 characters it is well over the 15 that an answer must exceed to be submitted after a
// pause.
const QString longAnswer = QStringLiteral("I led the migration of our billing system");

// Scripts the question request alone, so the fixture answers 404 to other paths. Status 0 makes
// the fixture point the session at a port where nothing listens.
PracticeFixture::Answers deck(int status = 200, const QByteArray &body = twoQuestions)
{
    return { { "generate-questions", { status, body } } };
}

} // namespace

// Each test builds its own fixture, with its own service, voice and recogniser, so no state passes
// between rows. Results that must arrive are polled for with QTRY macros. Where something must not
// happen, the test waits a fixed time beyond the delay in question and then checks that nothing
// came.
class PracticeSessionTest : public QObject {
    Q_OBJECT

private slots:
    void deckAtOpening_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("logged");

        // The default questions stand in for an empty list, a refusal and an unreachable service
        // alike. The last of these must also write a warning.
        QTest::newRow("answered") << 200 << twoQuestions << QStringList { "First?", "Second?" } << false;
        QTest::newRow("empty list") << 200 << QByteArray(R"({"questions":[]})") << defaultQuestions()
                                    << false;
        QTest::newRow("refused") << 503 << QByteArray("{}") << defaultQuestions() << false;
        QTest::newRow("unreachable") << 0 << QByteArray() << defaultQuestions() << true;
    }
    void deckAtOpening()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QFETCH(bool, logged);

        PracticeFixture fixture(deck(status, body));
        // The defaults are there before anything is asked, so the deck is not empty while the
        // request is on its way.
        QCOMPARE(fixture.session.questions(), defaultQuestions());
        if (logged)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^\\[MockHUD\\] Using default practice question suite: .+"));
        // Connected before opening, so it counts both changes: generating goes on when the request
        // is sent and off when it ends.
        QSignalSpy generating(&fixture.session, &PracticeSession::generatingChanged);
        fixture.openAndSettle();
        QCOMPARE(generating.size(), 2);
        QCOMPARE(fixture.session.questions(), expected);
        QCOMPARE(fixture.session.index(), 0);
        // When the service is unreachable no request gets there, and first() must not be called on
        // an empty list.
        if (status == 200)
            QCOMPARE(fixture.bodies("generate-questions").first().value("job_title").toString(),
                QStringLiteral("Backend Engineer"));
    }

    // A new title or token asks again; the index stays where it is.
    void deckFollowsTitleAndToken()
    {
        // Three questions in both decks, so index 1 exists before and after the change and can
        // stay as it is.
        PracticeFixture fixture(deck(200, R"({"questions":["A?","B?","C?"]})"));
        fixture.openAndSettle();
        fixture.session.nextQuestion();
        // Scripted before the title changes, because setting the title sends the request by
        // itself.
        fixture.answer("generate-questions", 200, R"({"questions":["X?","Y?","Z?"]})");
        fixture.session.setJobTitle(QStringLiteral("Data Engineer"));
        QTRY_COMPARE(fixture.session.questions(), QStringList({ "X?", "Y?", "Z?" }));
        QCOMPARE(fixture.session.index(), 1);
        fixture.session.setToken(QStringLiteral("other"));
        // One request for opening, one for the title and one for the token.
        QTRY_COMPARE(fixture.bodies("generate-questions").size(), 3);
    }

    void regenerate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("answered") << 200 << true;
        QTest::newRow("refused") << 500 << false;
    }
    // A new deck starts over with an empty box and no score, but keeps a
    // shown ideal answer; a failed one changes nothing.
    void regenerate()
    {
        QFETCH(int, status);
        QFETCH(bool, replaced);
        // All three paths are scripted, so the session holds a score and an ideal answer before
        // the new deck is asked for. Only then can the test tell what is cleared from what is
        // kept.
        PracticeFixture fixture({ { "generate-questions", { 200, R"({"questions":["A?","B?","C?"]})" } },
            { "evaluate-response", { 200, R"({"score":9})" } },
            { "ideal-answer", { 200, R"({"ideal_answer":"Like this."})" } } });
        fixture.openAndSettle();
        fixture.session.nextQuestion();
        fixture.session.setAnswerText(longAnswer);
        fixture.session.evaluate();
        fixture.session.toggleIdeal();
        // Both answers must have landed before regenerating. One arriving later could change the
        // state being compared below.
        QTRY_COMPARE(fixture.session.outcome(), Outcome::Scored);
        QTRY_COMPARE(fixture.session.idealAnswer(), QStringLiteral("Like this."));

        // The refused row carries the same new questions in its body, so staying on "B?" shows
        // that the status decides and the body of a failure is not used.
        fixture.answer("generate-questions", status, R"({"questions":["N1?","N2?"]})");
        fixture.session.regenerate();
        QVERIFY(fixture.session.generating());
        QTRY_VERIFY(!fixture.session.generating());
        // The session stood on index 1 with "B?". A new deck takes it to index 0 and "N1?", while
        // a refusal leaves index, question, typed text and score alone.
        QCOMPARE(fixture.session.index(), replaced ? 0 : 1);
        QCOMPARE(fixture.session.currentQuestion(), replaced ? QStringLiteral("N1?") : QStringLiteral("B?"));
        QCOMPARE(fixture.session.answerText().isEmpty(), replaced);
        QCOMPARE(fixture.session.outcome(), replaced ? Outcome::None : Outcome::Scored);
        QVERIFY(fixture.session.idealShown());
        QCOMPARE(fixture.session.idealAnswer(), QStringLiteral("Like this."));
    }

    // Each move clears the answer, the score and the ideal answer and stops
    // listening; the ends of the deck hold.
    void moves()
    {
        PracticeFixture fixture(deck());
        fixture.openAndSettle();
        QVERIFY(!fixture.session.hasPrevious());
        // Already at index 0, so this must do nothing and not go below the start of the deck.
        fixture.session.previousQuestion();
        QCOMPARE(fixture.session.index(), 0);

        fixture.session.toggleListening();
        QVERIFY(fixture.session.listening());
        // Five characters put text in the box for the move to clear, yet are too few to start an
        // automatic submit.
        fixture.hear(QStringLiteral("short"));
        fixture.session.nextQuestion();
        QCOMPARE(fixture.session.index(), 1);
        QVERIFY(!fixture.session.listening());
        // Exactly one stop: the move ends the recogniser once, and not a second time.
        QCOMPARE(fixture.recognizer()->stops, 1);
        QVERIFY(fixture.session.answerText().isEmpty());
        // Index 1 is the last of two questions, so there is no next one. Going on is also not
        // allowed, because this question has not been evaluated.
        QVERIFY(!fixture.session.hasNext());
        QVERIFY(!fixture.session.canProceed());
        fixture.session.nextQuestion();
        QCOMPARE(fixture.session.index(), 1);
    }

    void autoVoice_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QStringList>("read");

        // Each step runs right after the deck has settled, while the automatic reading is still
        // waiting for its delay. The second column is the full list of what may be read, in order.
        QTest::newRow("first question once the deck settles")
            << Step([](PracticeFixture &) {}) << QStringList { "First?" };
        // The index goes from 0 to 1 and back to 0 within the delay. "Second?" must not be read,
        // and "First?" must be read once, not twice.
        QTest::newRow("a quick second move reads only where it lands") << Step([](PracticeFixture &f) {
            f.session.nextQuestion();
            f.session.previousQuestion();
        }) << QStringList { "First?" };
        QTest::newRow("muted before it is due")
            << Step([](PracticeFixture &f) { f.session.setAutoVoice(false); }) << QStringList {};
        // Unmuting brings up the question now current. "First?" was never read and is not caught
        // up on.
        QTest::newRow("muted and unmuted") << Step([](PracticeFixture &f) {
            f.session.setAutoVoice(false);
            f.session.nextQuestion();
            f.session.setAutoVoice(true);
        }) << QStringList { "Second?" };
        QTest::newRow("a new deck asked for waits for it") << Step([](PracticeFixture &f) {
            // Scripted before regenerating, so the request gets the new deck. The old "First?" was
            // already due and must not be read while the new deck is on its way.
            f.answer("generate-questions", 200, R"({"questions":["New?"]})");
            f.session.regenerate();
        }) << QStringList { "New?" };
    }
    void autoVoice()
    {
        QFETCH(Step, step);
        QFETCH(QStringList, read);
        PracticeFixture fixture(deck());
        fixture.openAndSettle();
        // The voice is made when it is first needed, so a missing voice counts as having said
        // nothing.
        QVERIFY(!fixture.voice() || fixture.voice()->said.isEmpty()); // not before its delay
        step(fixture);
        // Three delays leave time for an unwanted second reading to happen, which the exact list
        // below would then show.
        QTest::qWait(PracticeSession::autoVoiceDelayMs * 3);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.voice() ? fixture.voice()->said : QStringList(), read, 10000);
    }

    // Reading aloud on demand, and stopping it.
    void readingOnDemand()
    {
        PracticeFixture fixture(deck());
        // Muted before opening, so the reading asked for here is the only one that can appear.
        fixture.session.setAutoVoice(false);
        fixture.openAndSettle();
        fixture.session.toggleReading();
        QVERIFY(fixture.session.speaking());
        QCOMPARE(fixture.voice()->said, QStringList { "First?" });
        // The fake voice stays in the speaking state until stopped or finished, so this second
        // toggle must stop it. The list of texts stays at one because nothing was read again.
        fixture.session.toggleReading();
        QVERIFY(!fixture.session.speaking());
        QCOMPARE(fixture.voice()->said.size(), 1);
    }

    void autoSubmit_data()
    {
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<bool>("moveMeanwhile");
        QTest::addColumn<QString>("submitted");
        QTest::addColumn<QString>("question");

        // The limit lies between these two rows: 15 characters wait for the button, 16 are sent.
        // The first row's empty expected text means that no request may be made.
        QTest::newRow("fifteen characters wait for the button")
            << QStringList { "Fifteen chars!!" } << false << QString() << QString();
        QTest::newRow("sixteen go on their own")
            << QStringList { "Sixteen chars!!!" } << false << QStringLiteral("Sixteen chars!!!")
            << QStringLiteral("First?");
        // The texts have 9, 19 and 41 characters. The second is already long enough to start the
        // wait, but the third starts it over, so one request goes out with the last text.
        QTest::newRow("each result restarts the wait") << QStringList { "I led the", "I led the migration",
            longAnswer } << false << longAnswer << QStringLiteral("First?");
        // The words are heard on "First?", then the session moves on. The waiting text is still
        // sent, paired with the question that is current when the wait ends.
        QTest::newRow("a move does not stop it")
            << QStringList { longAnswer } << true << longAnswer << QStringLiteral("Second?");
    }
    void autoSubmit()
    {
        QFETCH(QStringList, heard);
        QFETCH(bool, moveMeanwhile);
        QFETCH(QString, submitted);
        QFETCH(QString, question);

        PracticeFixture fixture({ { "generate-questions", { 200, twoQuestions } },
            { "evaluate-response", { 200, R"({"score":8})" } } });
        fixture.openAndSettle();
        fixture.session.toggleListening();
        // Listening starts the recogniser once, with this language tag.
        QCOMPARE(fixture.recognizer()->startedTags, QStringList { "en-US" });
        for (const QString &text : heard) {
            fixture.hear(text);
            // Checked without waiting: a result replaces the box's text at once, and a pause is
            // reported as soon as that text is longer than 15 characters.
            QCOMPARE(fixture.session.answerText(), text);
            QCOMPARE(fixture.session.pauseDetected(), text.size() > 15);
        }
        if (moveMeanwhile)
            fixture.session.nextQuestion();
        // A fixed wait, because one row has to show that nothing is sent. The extra 1.5 s gives a
        // request time to reach the service.
        QTest::qWait(PracticeSession::autoSubmitDelayMs + 1500);
        const QList<QJsonObject> asked = fixture.bodies("evaluate-response");
        // For the short text listening must go on, as the candidate may still add to it. The
        // checks below are about a request that was sent, so they do not apply.
        if (submitted.isEmpty()) {
            QVERIFY(asked.isEmpty());
            QVERIFY(fixture.session.listening());
            return;
        }
        // One request even when several results were heard, since each new one took the place of
        // the wait before it.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().value("candidate_response").toString(), submitted);
        QCOMPARE(asked.first().value("question_text").toString(), question);
        QCOMPARE(asked.first().value("model").toString(), QStringLiteral("gemini"));
        QVERIFY(!fixture.session.listening());
        QVERIFY(!fixture.session.pauseDetected());
        // Once in all rows. When a move has already stopped the recogniser, the submit that
        // follows must not stop it again.
        QCOMPARE(fixture.recognizer()->stops, 1);
    }

    // The recogniser's pieces make the whole answer, replacing what was typed.
    void recognisedPiecesJoin()
    {
        PracticeFixture fixture(deck());
        fixture.openAndSettle();
        // Put in first so the comparison below would show it if the recognised text were added to
        // the box and did not replace it.
        fixture.session.setAnswerText(QStringLiteral("typed"));
        fixture.session.toggleListening();
        fixture.recognizer()->hear(
            { { QStringLiteral(" I led "), true }, { QStringLiteral("a team"), false } });
        // The outer space is trimmed and the pieces are joined with a space. The first piece ends
        // in a space of its own, so two remain between "led" and "a".
        QCOMPARE(fixture.session.answerText(), QStringLiteral("I led  a team"));
    }

    void recognitionFailures_data()
    {
        QTest::addColumn<bool>("withRecognizer");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<bool>("alert");
        // The alert is for cases where recognition itself cannot work. A refused microphone ends
        // listening in the same way but shows no alert.
        QTest::newRow("no recogniser") << false << QString() << true;
        QTest::newRow("service unreachable") << true << QStringLiteral("network") << true;
        QTest::newRow("no speech provider") << true << QStringLiteral("service-not-allowed") << true;
        QTest::newRow("microphone refused") << true << QStringLiteral("not-allowed") << false;
    }
    void recognitionFailures()
    {
        QFETCH(bool, withRecognizer);
        QFETCH(QString, errorCode);
        QFETCH(bool, alert);
        // Without a recogniser the fixture passes an empty factory, which is how the session
        // learns that there is none.
        PracticeFixture fixture(deck(), withRecognizer);
        fixture.openAndSettle();
        fixture.session.toggleListening();
        // With no recogniser the toggle has already failed, and recognizer() is null, so it must
        // not be used.
        if (withRecognizer) {
            QVERIFY(fixture.session.listening());
            // Registered before the failure, since the warning is written while fail() runs.
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable("[MockHUD] Speech Recognition error: " + errorCode));
            fixture.recognizer()->fail(errorCode);
        }
        QVERIFY(!fixture.session.listening());
        QCOMPARE(fixture.session.alertText(), alert ? PracticeSession::recognitionAlert : QString());
        // Typing must still work after any of these failures, so the candidate can go on without a
        // microphone.
        fixture.session.setAnswerText(QStringLiteral("Typed instead"));
        QCOMPARE(fixture.session.answerText(), QStringLiteral("Typed instead"));
    }

    // An end of the recogniser stops listening, and a pending submit still goes.
    void recognizerEndKeepsPendingSubmit()
    {
        PracticeFixture fixture({ { "generate-questions", { 200, twoQuestions } },
            { "evaluate-response", { 200, R"({"score":8})" } } });
        fixture.openAndSettle();
        fixture.session.toggleListening();
        // Its 41 characters start the wait for the automatic submit, which is what has to outlive
        // the end of the recogniser.
        fixture.hear(longAnswer);
        fixture.recognizer()->end();
        QVERIFY(!fixture.session.listening());
        // The pause is no longer reported once listening has ended, although the submit is still
        // waiting. This flag therefore does not tell whether one is pending.
        QVERIFY(!fixture.session.pauseDetected());
        // The session is not touched again, so the one request has to come from the wait that was
        // already running.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.bodies("evaluate-response").size(), 1, 10000);
    }

    // Closing ends the reading, the listening and a pending submit.
    void closeCancelsEverything()
    {
        // No answer is scripted for evaluations, but the service would still record such a
        // request, so the check below would find it.
        PracticeFixture fixture(deck());
        fixture.openAndSettle();
        fixture.session.toggleListening();
        // At this point three things are open: the recogniser is running, a submit is waiting and
        // the first question is due to be read.
        fixture.hear(longAnswer);
        fixture.session.close();
        QVERIFY(!fixture.session.listening());
        QCOMPARE(fixture.recognizer()->stops, 1);
        QVERIFY(!fixture.voice() || fixture.voice()->said.isEmpty());
        // Long enough for the submit to have fired and arrived had close() left it running. The
        // reading is checked again after the wait for the same reason.
        QTest::qWait(PracticeSession::autoSubmitDelayMs + 1000);
        QVERIFY(fixture.bodies("evaluate-response").isEmpty());
        QVERIFY(!fixture.voice() || fixture.voice()->said.isEmpty());
    }

    void evaluation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("scoreText");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QVariant>("keptScore");

        const QStringList none;
        // The parts arrive as result, situation, action and must be shown in the order situation,
        // action, result. There is no task in the body, so it gets no entry.
        QTest::newRow("top band")
            << 200
            << QByteArray(
                   R"({"score":8.5,"star_breakdown":{"result":"R","situation":"S","action":"A"},"feedback":"a\nb"})")
            << Outcome::Scored << "★ 8.5 / 10"
            << "green" << QStringList { "Situation", "Action (Technical Depth)", "Result (Impact & Metrics)" }
            << "a\nb" << QVariant(8.5);
        // A score of 7 is the lower edge of the middle band, and 6.9 in the next row already falls
        // in the low one. Whole scores are shown with one decimal.
        QTest::newRow("middle band") << 200 << QByteArray(R"({"score":7})") << Outcome::Scored << "★ 7.0 / 10"
                                     << "amber" << none << "" << QVariant(7.0);
        QTest::newRow("low band") << 200 << QByteArray(R"({"score":6.9,"star_breakdown":{"task":"T"}})")
                                  << Outcome::Scored << "★ 6.9 / 10"
                                  << "rose" << QStringList { "Task" } << "" << QVariant(6.9);
        // An evaluation without a score still counts as one: its parts and feedback are shown, but
        // it has no tone and no number is kept.
        QTest::newRow("no score") << 200 << QByteArray(R"({"star_breakdown":{"task":"T"},"feedback":"F"})")
                                  << Outcome::NotScored << "Not scored"
                                  << "" << QStringList { "Task" } << "F" << QVariant();
        // A refusal and a body that cannot be read must end the same way, as unavailable.
        QTest::newRow("refused") << 500 << QByteArray("{}") << Outcome::Unavailable << "N/A"
                                 << "" << none << "" << QVariant();
        QTest::newRow("unreadable") << 200 << QByteArray("<html>") << Outcome::Unavailable << "N/A"
                                    << "" << none << "" << QVariant();
    }
    // What the scorecard shows and what is kept for the portal. When no
    // evaluation came, nothing invented is shown or kept.
    void evaluation()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, scoreText);
        QFETCH(QString, tone);
        QFETCH(QStringList, parts);
        QFETCH(QString, feedback);
        QFETCH(QVariant, keptScore);

        PracticeFixture fixture(
            { { "generate-questions", { 200, twoQuestions } }, { "evaluate-response", { status, body } } });
        fixture.openAndSettle();
        // Wrapped in white space to show that the kept answer is trimmed: it is compared with the
        // bare text below.
        fixture.session.setAnswerText(QStringLiteral("  ") + longAnswer + QStringLiteral("\n"));
        fixture.session.evaluate();
        QVERIFY(fixture.session.evaluating());
        QTRY_VERIFY(!fixture.session.evaluating());

        QCOMPARE(fixture.session.outcome(), outcome);
        QCOMPARE(fixture.session.scoreText(), scoreText);
        QCOMPARE(fixture.session.scoreTone(), tone);
        QStringList titles;
        for (const QVariant &part : fixture.session.breakdown())
            titles.append(part.toMap().value("title").toString());
        QCOMPARE(titles, parts);
        QCOMPARE(fixture.session.feedback(), feedback);
        // True for all rows, the unavailable ones too: a service that fails must not hold the
        // candidate on this question.
        QVERIFY(fixture.session.canProceed());

        // A result is kept even when no evaluation came, so the answer itself is not lost.
        QCOMPARE(fixture.session.results().size(), 1);
        const PracticeResult &kept = fixture.session.results().first();
        QCOMPARE(kept.question, QStringLiteral("First?"));
        QCOMPARE(kept.answer, longAnswer);
        // Compared before the value is read: a missing score must stay missing and not turn into
        // 0.
        QCOMPARE(kept.score.has_value(), keptScore.isValid());
        if (keptScore.isValid())
            QCOMPARE(*kept.score, keptScore.toDouble());
        // When unavailable, the scorecard's feedback is empty but the kept result carries a fixed
        // text saying so, which later goes into the transcript.
        QCOMPARE(
            kept.feedback, outcome == Outcome::Unavailable ? PracticeSession::unavailableFeedback : feedback);
    }

    // A retry that is answered takes the place of the unscored result.
    void evaluationRetry()
    {
        // The 502 makes the first attempt end without a score but with a result already kept,
        // which the retry then has to find.
        PracticeFixture fixture(
            { { "generate-questions", { 200, twoQuestions } }, { "evaluate-response", { 502, "{}" } } });
        fixture.openAndSettle();
        fixture.session.setAnswerText(longAnswer);
        fixture.session.evaluate();
        QTRY_COMPARE(fixture.session.outcome(), Outcome::Unavailable);
        fixture.answer("evaluate-response", 200, R"({"score":9,"feedback":"Good."})");
        fixture.session.retryEvaluation();
        QTRY_COMPARE(fixture.session.outcome(), Outcome::Scored);
        // Still one result. If the retry added a second, the same question would appear twice in
        // the saved transcript.
        QCOMPARE(fixture.session.results().size(), 1);
        QCOMPARE(fixture.session.results().first().score, std::optional<double>(9.0));
        QCOMPARE(fixture.session.results().first().feedback, QStringLiteral("Good."));
    }

    // Answers that land after a move: the score shows on the question now
    // current, the kept result names the question asked; the ideal answer is
    // held for the question now current.
    void lateAnswersAfterAMove()
    {
        PracticeFixture fixture({ { "generate-questions", { 200, twoQuestions } },
            { "evaluate-response", { 200, R"({"score":9})" } },
            { "ideal-answer", { 200, R"({"ideal_answer":"Model."})" } } });
        fixture.openAndSettle();
        fixture.session.setAnswerText(longAnswer);
        fixture.session.evaluate();
        fixture.session.toggleIdeal();
        // The event loop has not run since the two requests were made, so neither answer can have
        // been handled before this move.
        fixture.session.nextQuestion();
        QTRY_COMPARE(fixture.session.outcome(), Outcome::Scored);
        QTRY_COMPARE(fixture.session.idealAnswer(), QStringLiteral("Model."));
        QCOMPARE(fixture.session.index(), 1);
        QCOMPARE(fixture.session.results().first().question, QStringLiteral("First?"));
        // The move closed the panel, and the late answer must not open it again.
        QVERIFY(!fixture.session.idealShown());
        fixture.session.toggleIdeal(); // held: shown without asking again
        QVERIFY(fixture.session.idealShown());
        // One request in total: the second toggle showed the text already held.
        QCOMPARE(fixture.bodies("ideal-answer").size(), 1);
    }

    // Two evaluations in flight, the later answered first: each kept result
    // has the score given for its own answer.
    void evaluationsAnsweredOutOfOrder()
    {
        // The third value makes the service hold these requests back, so the test decides when
        // each one is answered.
        PracticeFixture fixture(
            { { "generate-questions", { 200, twoQuestions } }, { "evaluate-response", { 200, {}, true } } });
        fixture.openAndSettle();
        fixture.session.setAnswerText(longAnswer);
        fixture.session.evaluate();
        // Waiting for the first request to arrive before making the second fixes their places: 0
        // is "First?" and 1 is "Second?".
        QTRY_COMPARE(fixture.heldCount(), 1);
        fixture.session.nextQuestion();
        fixture.session.setAnswerText(QStringLiteral("Another answer entirely."));
        fixture.session.evaluate();
        QTRY_COMPARE(fixture.heldCount(), 2);

        fixture.answerHeld(1, R"({"score":9})");
        QTRY_COMPARE(fixture.session.results().size(), 1);
        // One evaluation has come back and one is still out, so the session must go on reporting
        // that it is evaluating.
        QVERIFY(fixture.session.evaluating());
        fixture.answerHeld(0, R"({"score":3})");
        QTRY_VERIFY(!fixture.session.evaluating());
        QCOMPARE(fixture.session.results().size(), 2);
        // Results are kept in the order in which the answers came: "Second?" with 9 at place 0,
        // then "First?" with 3 at place 1. Each keeps the question and text it was asked with, not
        // those now in the session.
        const PracticeResult &second = fixture.session.results().at(0);
        const PracticeResult &first = fixture.session.results().at(1);
        QCOMPARE(second.question, QStringLiteral("Second?"));
        QCOMPARE(second.score, std::optional<double>(9.0));
        QCOMPARE(first.question, QStringLiteral("First?"));
        QCOMPARE(first.answer, longAnswer);
        QCOMPARE(first.score, std::optional<double>(3.0));
    }

    void idealAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("held");
        // The marks and line breaks must be held just as they came. An empty expected text in the
        // other rows stands for an answer that is unavailable.
        QTest::newRow("answered") << 200 << QByteArray(R"({"ideal_answer":"**S**: x\n\nY"})")
                                  << "**S**: x\n\nY";
        QTest::newRow("refused") << 500 << QByteArray("{}") << QString();
        QTest::newRow("unreadable") << 200 << QByteArray("nope") << QString();
    }
    // An ideal answer flips shown once held; without one the panel says it is
    // unavailable (never a made-up story), and a retry asks again.
    void idealAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, held);
        PracticeFixture fixture(
            { { "generate-questions", { 200, twoQuestions } }, { "ideal-answer", { status, body } } });
        fixture.openAndSettle();
        fixture.session.toggleIdeal();
        // The panel opens at once and shows that it is loading. It does not wait for the answer.
        QVERIFY(fixture.session.idealShown());
        QVERIFY(fixture.session.idealLoading());
        QTRY_VERIFY(!fixture.session.idealLoading());
        QCOMPARE(fixture.session.idealAnswer(), held);
        QCOMPARE(fixture.session.idealUnavailable(), held.isEmpty());
        QCOMPARE(fixture.bodies("ideal-answer").first().value("question_text").toString(),
            QStringLiteral("First?"));

        if (held.isEmpty()) {
            // The service recovers before the retry, so a failed first request must not leave the
            // panel stuck as unavailable.
            fixture.answer("ideal-answer", 200, R"({"ideal_answer":"Now."})");
            fixture.session.retryIdeal();
            QTRY_COMPARE(fixture.session.idealAnswer(), QStringLiteral("Now."));
            QVERIFY(!fixture.session.idealUnavailable());
        }
        // Hides and shows the panel once more, to prove that opening it again uses the held text.
        fixture.session.toggleIdeal();
        QVERIFY(!fixture.session.idealShown());
        fixture.session.toggleIdeal();
        QVERIFY(fixture.session.idealShown());
        // Two requests when the first had failed, the second being the retry. One when it
        // succeeded. The toggles in between added none.
        QCOMPARE(fixture.bodies("ideal-answer").size(), held.isEmpty() ? 2 : 1);
    }

    // An empty transcript in a row means that nothing may be saved. When a check inside a step
    // fails it returns from that step alone, so exitSaves() still runs on to the end.
    void exitSaves_data()
    {
        QTest::addColumn<Step>("answering");
        QTest::addColumn<QString>("transcript");

        QTest::newRow("nothing answered") << Step([](PracticeFixture &) {}) << QString();
        // The text is blank once trimmed, so it counts as no answer and nothing is saved.
        QTest::newRow("typed but blank")
            << Step([](PracticeFixture &f) { f.session.setAnswerText("  \n"); }) << QString();
        // The first answer has been evaluated and gets a feedback line with its score. The second
        // is only typed, so it is added trimmed and without such a line. A blank line separates
        // the two.
        QTest::newRow("second answer not evaluated")
            << Step([](PracticeFixture &f) {
                   f.session.setAnswerText(longAnswer);
                   f.session.evaluate();
                   QTRY_COMPARE(f.session.outcome(), Outcome::Scored);
                   f.session.nextQuestion();
                   f.session.setAnswerText(QStringLiteral(" Because of the team. "));
               })
            << QStringLiteral("Interviewer: First?\nCandidate: ") + longAnswer
                + QStringLiteral("\n[Feedback - Score 8.5/10]: Add numbers.\n\n"
                                 "Interviewer: Second?\nCandidate: Because of the team.");
        // The answer is saved although nobody scored it, with N/A in place of the score and the
        // same fixed text that the kept result carries.
        QTest::newRow("evaluation unavailable")
            << Step([](PracticeFixture &f) {
                   f.answer("evaluate-response", 503, "{}");
                   f.session.setAnswerText(longAnswer);
                   f.session.evaluate();
                   QTRY_COMPARE(f.session.outcome(), Outcome::Unavailable);
               })
            << QStringLiteral("Interviewer: First?\nCandidate: ") + longAnswer
                + QStringLiteral("\n[Feedback - Score N/A]: ") + PracticeSession::unavailableFeedback;
        // The service did answer here, so its own feedback is written, and N/A stands for the
        // missing score alone.
        QTest::newRow("shown but unsaved evaluation without a score")
            << Step([](PracticeFixture &f) {
                   f.answer("evaluate-response", 200, R"({"feedback":"Shorter."})");
                   f.session.setAnswerText(longAnswer);
                   f.session.evaluate();
                   QTRY_COMPARE(f.session.outcome(), Outcome::NotScored);
               })
            << QStringLiteral("Interviewer: First?\nCandidate: ") + longAnswer
                + QStringLiteral("\n[Feedback - Score N/A]: Shorter.");
    }
    void exitSaves()
    {
        QFETCH(Step, answering);
        QFETCH(QString, transcript);
        // The two session paths do not clash: a target ending in "sessions/s1/ai" does not end in
        // "sessions/s1", so answers and bodies stay apart.
        PracticeFixture fixture({ { "generate-questions", { 200, twoQuestions } },
            { "evaluate-response", { 200, R"({"score":8.5,"feedback":"Add numbers."})" } },
            { "sessions/s1", { 200, "{}" } }, { "sessions/s1/ai", { 200, "{}" } } });
        fixture.openAndSettle();
        answering(fixture);
        fixture.session.saveAndClose();
        if (transcript.isEmpty()) {
            // There is nothing to poll for when no request is expected, so the test gives a wrong
            // one half a second to arrive.
            QTest::qWait(500);
            QVERIFY(fixture.bodies("sessions/s1").isEmpty());
            QVERIFY(fixture.bodies("sessions/s1/ai").isEmpty());
            return;
        }
        // Saving takes two requests, one that stores the session and one that asks for notes. Each
        // must be sent exactly once.
        QTRY_COMPARE(fixture.bodies("sessions/s1").size(), 1);
        QTRY_COMPARE(fixture.bodies("sessions/s1/ai").size(), 1);
        const QJsonObject saved = fixture.bodies("sessions/s1").first();
        QCOMPARE(saved.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(saved.value("transcript").toString(), transcript);
        // A row can finish in less than a second, and the saved duration must still be at least 1.
        QVERIFY(saved.value("duration_seconds").toInt() >= 1);
        QVERIFY(!saved.contains("ai_suggestions"));
        QCOMPARE(fixture.bodies("sessions/s1/ai").first().value("action").toString(),
            QStringLiteral("generate_notes"));
    }

    void preferredVoice_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<int>("chosen");
        // The result is an index into the list, and -1 means that no voice in it is preferred,
        // which is also the answer for an empty list.
        QTest::newRow("none") << QStringList {} << -1;
        QTest::newRow("no marker") << QStringList { "english", "english-rp" } << -1;
        // Two voices would do here. The earlier one, at index 1, is chosen, so the order of the
        // list decides.
        QTest::newRow("first with a marker") << QStringList { "english", "english-US", "Google US" } << 1;
        QTest::newRow("any marker") << QStringList { "english", "Microsoft Aria Natural" } << 1;
    }
    void preferredVoice()
    {
        QFETCH(QStringList, voices);
        QFETCH(int, chosen);
        // Called on the class with plain names, so the rule is tested without a speech engine on
        // the machine.
        QCOMPARE(TextToSpeechVoice::preferredVoice(voices), chosen);
    }
};

// Runs without a GUI application, so no display is needed. The event loop it does provide is
// enough for the timers and the network.
QTEST_GUILESS_MAIN(PracticeSessionTest)
#include "tst_practicesession.moc"
