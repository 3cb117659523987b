/*
 * Drives one live session through its public interface, with a scripted WebSocket peer, fake audio
 * devices and a temporary storage around it, and reads the outcome from its properties, models and
 * signals. Tests of message handling pass the service's JSON straight to handleMessage, which acts
 * before it returns; tests of the connection go through the peer and must wait on the event loop.
 * A question opens a history entry, tokens build the shown answer, and the end of the stream
 * stores it in that entry. Checks that something does not happen sleep past the timer that could
 * cause it.
 */
#include "client/audio/SampleConversion.h"
#include "client/realtime/RealAudioSession.h"
#include "client/storage/LocalStorage.h"
#include "protocol/RealtimeMessages.h"
#include "tests/support/FakeAudio.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProtocolFixtures.h"
#include "tests/support/ScriptedSocketPeer.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using lumivale::LocalStorage;
using lumivale::audio::SpeechResult;
using lumivale::realtime::RealAudioSession;
using lumivale::realtime::RealtimeConnection;

namespace {
// The storage key under which the session keeps its device id. The test of the connection query
// reads and removes it to see the id reused and then renewed.
const QString deviceIdKey = QStringLiteral("lumivale_device_id");

// Text that is not a JSON object gives an empty object, so a bad message shows up as a failed
// comparison. Comparing parsed objects also keeps the order of keys and the spacing out of the
// tests.
QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The text goes in as given, spaces included, because the pieces of an answer are joined with
// nothing between them: "Because " and "it is" give "Because it is".
QString token(const QString &text)
{
    return json({ { "type", "llm_token" }, { "token", text } });
}
// The plain end of a stream, naming no stories. The test of stories builds its own end message
// with a "stories" array.
const QString llmEnd = QStringLiteral(R"({"type":"llm_end"})");

// Joins each line as "speaker:text", so that one comparison covers the order, the speaker and the
// wording, as in "Guest:Hi".
QStringList transcriptLines(RealAudioSession &session)
{
    QStringList lines;
    for (const auto &entry : session.transcriptList()->entries())
        lines.append(entry.speaker + u':' + entry.text);
    return lines;
}

// Each stored answer; a failure's text is marked as such.
QStringList historyAnswers(RealAudioSession &session)
{
    QStringList answers;
    for (const auto &entry : session.qaHistory()->entries())
        answers.append(entry.failed ? QStringLiteral("failed: ") + entry.answer : entry.answer);
    return answers;
}
} // namespace

// One live session wired to a scripted peer, fake audio and a private local storage.
struct SessionFixture {
    // The order of these members matters. The storage takes its path from the directory, so the
    // directory comes first; destruction runs in reverse, so the session, declared last, goes
    // before the storage, peer and audio it was built with.
    QTemporaryDir dir;
    LocalStorage storage { dir.filePath(QStringLiteral("local-storage.json")) };
    ScriptedSocketPeer peer;
    FakeAudio audio;
    // What the next screen capture gives, at first a failure without a reason. The session gets a
    // function that reads this field at each call, so a test can change the outcome after start().
    lumivale::Result<QString> screen = lumivale::Result<QString>::failure(QString());
    std::unique_ptr<RealAudioSession> session;

    // Builds and starts a session without waiting for its socket. An empty address or token is
    // replaced by the peer's address and "tok", so a test sets only what it cares about. The
    // session pointer is null until this has run.
    RealAudioSession &start(RealAudioSession::Settings settings = {})
    {
        if (settings.wsUrl.isEmpty())
            settings.wsUrl = peer.wsUrl();
        if (settings.token.isEmpty())
            settings.token = QStringLiteral("tok");
        session = std::make_unique<RealAudioSession>(
            settings, RealAudioSession::Services { storage, [this] { return screen; }, audio.backends() });
        session->start();
        return *session;
    }

    bool connect()
    {
        start();
        // Waits for both ends: the peer can hold a client before the session has handled the news
        // that its socket is open. The result is false after five seconds, so callers wrap it in
        // QVERIFY.
        return QTest::qWaitFor([this] { return peer.hasClient() && session->isConnected(); }, 5000);
    }

    // Makes an entry with the given question and answer the way the service does.
    void answered(const QString &question, const QString &answer)
    {
        // Needs a started session. The three messages bypass the socket, so the entry is complete
        // on return: the question opens it, the single token is its whole answer, and the end
        // stores that answer.
        session->handleMessage(json({ { "type", "question_detected" }, { "text", question } }));
        session->handleMessage(token(answer));
        session->handleMessage(llmEnd);
    }
};

class TestRealAudioSession : public QObject {
    Q_OBJECT

private slots:
    // Each answer carries how long it took to start: an interviewer's
    // question is timed from their pause, a typed one from its sending, and
    // a screen's (announced with its answer already begun) not at all.
    // The stories an answer drew on follow the answer shown, paging included.
    void answersNameTheStoriesTheyDrewOn()
    {
        SessionFixture f;
        QVERIFY(f.connect());
        RealAudioSession &session = *f.session;
        QSignalSpy storiesChanged(&session, &RealAudioSession::answerStoriesChanged);
        session.handleMessage(
            json({ { "type", "question_detected" }, { "text", "The billing migration?" } }));
        session.handleMessage(token("We moved it."));
        // The stories arrive with the end of the stream, so an answer still being written has
        // none.
        QCOMPARE(session.answerStories(), QStringList {});
        session.handleMessage(json({ { "type", "llm_end" },
            { "stories",
                QJsonArray { QJsonObject { { "id", "s1" }, { "title", "Billing migration" } } } } }));
        QCOMPARE(session.answerStories(), QStringList { "Billing migration" });
        QVERIFY(!storiesChanged.isEmpty());
        // The entry keeps the id and the title of each story, while answerStories() gives the
        // titles alone.
        QCOMPARE(session.qaHistory()->at(0).stories,
            (QList<lumivale::protocol::StoryRef> {
                { QStringLiteral("s1"), QStringLiteral("Billing migration") } }));

        // This second answer ends without stories, so the list has to become empty instead of
        // keeping those of the answer before. Paging back then brings the first entry's own list
        // again.
        session.askQuestion(QStringLiteral("Why C++?"), QStringLiteral("Chat"));
        session.handleMessage(token("Control."));
        session.handleMessage(llmEnd);
        QCOMPARE(session.answerStories(), QStringList {});
        session.goToPrevQA();
        QCOMPARE(session.answerStories(), QStringList { "Billing migration" });
    }

    void answersCarryTheirLatency()
    {
        SessionFixture f;
        QVERIFY(f.connect());
        RealAudioSession &session = *f.session;
        // Builds the status messages whose arrival times the latency is measured from.
        const auto pause = [](const char *status) {
            return json({ { "type", "pause_status" }, { "status", status } });
        };
        session.handleMessage(pause("speaking"));
        session.handleMessage(pause("pausing"));
        // This wait lies between the pause and the detected question, so it makes up the "heard"
        // part of the latency.
        QTest::qWait(60);
        session.handleMessage(pause("triggered"));
        session.handleMessage(json({ { "type", "question_detected" }, { "text", "Why Qt?" } }));
        QTest::qWait(40);
        // With no word of the answer yet there is nothing to report, although the question is
        // already known.
        QCOMPARE(session.answerLatency(), QString());
        session.handleMessage(token("Because "));
        QTest::qWait(20);
        session.handleMessage(token("it is"));
        session.handleMessage(llmEnd);

        // Both figures count from the pause, so "first word" includes "heard": after waits of 60
        // ms and 40 ms, about 0.06 s and 0.10 s.
        const QRegularExpressionMatch heard
            = QRegularExpression(QStringLiteral("^heard (\\d+\\.\\d\\d) s · first word (\\d+\\.\\d\\d) s$"))
                  .match(session.answerLatency());
        QVERIFY2(heard.hasMatch(), qPrintable(session.answerLatency()));
        // The bounds lie a little under the waits, because the text is cut to hundredths of a
        // second and timers are not exact: 60 ms must show as at least 0.05, and the 40 ms after
        // it must add at least 0.03.
        QVERIFY(heard.captured(1).toDouble() >= 0.05);
        QVERIFY(heard.captured(2).toDouble() >= heard.captured(1).toDouble() + 0.03);
        QVERIFY(heard.captured(2).toDouble() < 0.5); // the first word, not the last
        QCOMPARE(session.qaHistory()->at(0).latency, session.answerLatency());

        session.askQuestion(QStringLiteral("Why C++?"), QStringLiteral("Chat"));
        QTest::qWait(30);
        session.handleMessage(token("Control."));
        session.handleMessage(llmEnd);
        // A typed question has no pause before it, so the "heard" part is missing and the time
        // runs from askQuestion().
        QVERIFY2(QRegularExpression(QStringLiteral("^first word \\d+\\.\\d\\d s$"))
                     .match(session.answerLatency())
                     .hasMatch(),
            qPrintable(session.answerLatency()));

        // The speaker "Screen" marks a question read from the screen, whose answer gets no latency
        // at all. The text has to be cleared, or the typed question's figure would remain on view.
        session.handleMessage(
            json({ { "type", "question_detected" }, { "text", "Reverse a list" }, { "speaker", "Screen" } }));
        session.handleMessage(token("Walk it once."));
        session.handleMessage(llmEnd);
        QCOMPARE(session.answerLatency(), QString());

        // Steps from the third entry to the second, the typed one, whose stored latency comes back
        // with it.
        session.goToPrevQA();
        QVERIFY(session.answerLatency().startsWith(QStringLiteral("first word ")));
    }

    void publishesWhatTheServiceSays_data()
    {
        // Each row gives the messages in order and then the full state expected after the last of
        // them, so a row also checks the properties its messages should leave alone.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("transcript");
        QTest::addColumn<QString>("interim");
        QTest::addColumn<QString>("pauseStatus");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("generating");
        // A QVariant, since having no stream (an invalid value) differs from having one that is
        // still empty (an empty string).
        QTest::addColumn<QVariant>("streamingToken");
        QTest::addColumn<QStringList>("historyAnswers");

        const QVariant none;
        // The padding is deliberate: the rows that use this question expect the trimmed "Why Qt?".
        const QString question = json({ { "type", "question_detected" }, { "text", "  Why Qt?  " } });
        // The final text is trimmed, replaces the interim text, which becomes empty, and gets the
        // speaker "Interviewer" when the message names none.
        QTest::newRow("final line without speaker is the interviewer's")
            << QStringList { json({ { "type", "transcript" }, { "text", "Hello" }, { "is_final", false } }),
                   json({ { "type", "transcript" }, { "text", " Hello there " }, { "is_final", true } }) }
            << QStringList { "Interviewer:Hello there" } << ""
            << "idle"
            << ""
            << "" << false << none << QStringList {};
        // Trimming leaves nothing of this text, and an empty line is not added to the transcript.
        QTest::newRow("blank final line adds nothing")
            << QStringList { json({ { "type", "transcript" }, { "text", "  " }, { "is_final", true } }) }
            << QStringList {} << ""
            << "idle"
            << ""
            << "" << false << none << QStringList {};
        // Interim text shows what others are saying. A line of the user's own, marked "You", must
        // not overwrite the "So" still being spoken by the guest.
        QTest::newRow("own interim line leaves the interim text")
            << QStringList { json({ { "type", "transcript" }, { "text", "So" }, { "is_final", false },
                                 { "speaker", "Guest" } }),
                   json({ { "type", "transcript" }, { "text", "Mine" }, { "is_final", false },
                       { "speaker", "You" } }) }
            << QStringList {} << "So"
            << "idle"
            << ""
            << "" << false << none << QStringList {};
        // Equal text from two speakers makes two lines; nothing is merged or dropped as a repeat.
        QTest::newRow("named speaker and the user's own lines are kept apart")
            << QStringList { json({ { "type", "transcript" }, { "text", "Hi" }, { "is_final", true },
                                 { "speaker", "Guest" } }),
                   json({ { "type", "transcript" }, { "text", "Hi" }, { "is_final", true },
                       { "speaker", "You" } }) }
            << QStringList { "Guest:Hi", "You:Hi" } << ""
            << "idle"
            << ""
            << "" << false << none << QStringList {};
        // A status message without a status resets "pausing" to "idle", so a missing field does
        // not leave the old value standing.
        QTest::newRow("pause status, then none means idle")
            << QStringList { json({ { "type", "pause_status" }, { "status", "pausing" } }),
                   json({ { "type", "pause_status" } }) }
            << QStringList {} << ""
            << "idle"
            << ""
            << "" << false << none << QStringList {};
        // A status word the other rows do not use is published as it came, not mapped to a known
        // one.
        QTest::newRow("service words pass through")
            << QStringList { json({ { "type", "pause_status" }, { "status", "thinking" } }) }
            << QStringList {} << ""
            << "thinking"
            << ""
            << "" << false << none << QStringList {};
        // The question clears the interim text and opens an entry whose answer is empty.
        // Generating is true from here on, before any token, while the streaming token stays
        // invalid until one arrives.
        QTest::newRow("detected question opens an entry")
            << QStringList { json({ { "type", "transcript" }, { "text", "Why" }, { "is_final", false } }),
                   question }
            << QStringList {} << ""
            << "idle"
            << "Why Qt?"
            << "" << true << none << QStringList { "" };
        QTest::newRow("blank detected question is ignored")
            << QStringList { json({ { "type", "question_detected" }, { "text", " " } }) } << QStringList {}
            << ""
            << "idle"
            << ""
            << "" << false << none << QStringList {};
        // The end of the stream moves the joined text into the entry, stops generating and makes
        // the streaming token invalid again.
        QTest::newRow("answer streams and is stored at the end")
            << QStringList { question, token("Because "), token("it is"), llmEnd } << QStringList {} << ""
            << "idle"
            << "Why Qt?"
            << "Because it is" << false << none << QStringList { "Because it is" };
        // A reset drops the text but not the question: the answer is still being generated, so the
        // streaming token is an empty string and not an invalid value. The entry opened by the
        // question remains, still empty.
        QTest::newRow("reset discards the answer so far")
            << QStringList { question, token("Wrong"), json({ { "type", "llm_reset" } }) } << QStringList {}
            << ""
            << "idle"
            << "Why Qt?"
            << "" << true << QVariant(QString()) << QStringList { "" };
        // The failure replaces the partial "Par" in the shown answer, ends the generation, and is
        // stored in the entry with its failed flag set. The prefix "failed: " comes from
        // historyAnswers().
        QTest::newRow("provider failure with its message") << QStringList { question, token("Par"),
            json({ { "type", "error" }, { "code", "llm_provider_unavailable" }, { "message", "Quota" } }) }
                                                           << QStringList {} << ""
                                                           << "idle"
                                                           << "Why Qt?"
                                                           << "⚠️ Quota" << false << none
                                                           << QStringList { "failed: ⚠️ Quota" };
        // Without a message from the service a fixed sentence is shown, so the user does not face
        // a bare warning sign.
        QTest::newRow("provider failure without a message")
            << QStringList { question, json({ { "type", "error" }, { "code", "llm_provider_unavailable" } }) }
            << QStringList {} << ""
            << "idle"
            << "Why Qt?"
            << "⚠️ The selected AI provider could not generate an answer. Please try again later."
            << false << none
            << QStringList {
                   "failed: ⚠️ The selected AI provider could not generate an answer. Please try "
                   "again later."
               };
        // An error with another code must not end the answer in progress: after all three messages
        // the question still stands and generating is still true.
        QTest::newRow("other errors, unknown types and non-JSON are ignored")
            << QStringList { question, json({ { "type", "error" }, { "code", "rate_limited" } }),
                   json({ { "type", "mystery" } }), "not json {" }
            << QStringList {} << ""
            << "idle"
            << "Why Qt?"
            << "" << true << none << QStringList { "" };
        // Tokens may arrive with no question before them. They are shown, but open no history
        // entry, so the history stays empty.
        QTest::newRow("tokens without a question still stream")
            << QStringList { token("Hi") } << QStringList {} << ""
            << "idle"
            << ""
            << "Hi" << true << QVariant("Hi") << QStringList {};
        // The end of such a stream has no entry to write to. The text stays on screen and the
        // history stays empty.
        QTest::newRow("an answer with no entry is shown but stored nowhere")
            << QStringList { token("Hi"), llmEnd } << QStringList {} << ""
            << "idle"
            << ""
            << "Hi" << false << none << QStringList {};
    }
    void publishesWhatTheServiceSays()
    {
        QFETCH(QStringList, messages);
        SessionFixture fixture;
        // start() is enough here, because handleMessage() takes its text directly and does not
        // need an open socket.
        RealAudioSession &session = fixture.start();
        for (const QString &message : messages)
            session.handleMessage(message);

        QTEST(transcriptLines(session), "transcript");
        QTEST(session.interimText(), "interim");
        QTEST(session.pauseStatus(), "pauseStatus");
        QTEST(session.currentQuestion(), "question");
        // Of two quick tokens the second would wait for the next refresh, but the end of the
        // stream publishes the whole answer at once. That is why this can be read without waiting.
        QTEST(session.fullAnswer(), "answer");
        QTEST(session.isGenerating(), "generating");
        QTEST(session.streamingToken(), "streamingToken");
        QTEST(historyAnswers(session), "historyAnswers");
        // Holds for all rows, since none of them ends in the status "pausing".
        QCOMPARE(session.isWaitingForPause(), false);
    }

    void waitingForPauseFollowsThePausingStatus()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        session.handleMessage(json({ { "type", "pause_status" }, { "status", "pausing" } }));
        // The flag is derived from the status: true at "pausing", and false again once the service
        // reports "triggered".
        QVERIFY(session.isWaitingForPause());
        session.handleMessage(json({ { "type", "pause_status" }, { "status", "triggered" } }));
        QVERIFY(!session.isWaitingForPause());
    }

    void showsTheFirstTokenAtOnceThenRefreshesAtMostEvery35Ms()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        session.handleMessage(json({ { "type", "question_detected" }, { "text", "Q" } }));
        // Created after the question, so that only changes made by the tokens are counted.
        QSignalSpy answerChanges(&session, &RealAudioSession::fullAnswerChanged);

        QElapsedTimer sinceFirst;
        // Started before the first token, so the measured time is never shorter than the time
        // since that token was shown. A reading below the period therefore means that the refresh
        // was not yet due.
        sinceFirst.start();
        session.handleMessage(token("Hel"));
        QCOMPARE(session.fullAnswer(), "Hel");
        QCOMPARE(session.streamingToken(), QVariant("Hel"));
        // These two fall into the period opened by the first token. They are gathered and shown
        // together by a single refresh.
        session.handleMessage(token("lo wor"));
        session.handleMessage(token("ld"));
        // Unless this thread stalled for a whole period, the others wait for it.
        const bool withinThePeriod = sinceFirst.elapsed() < RealAudioSession::answerRefreshMs;
        if (withinThePeriod)
            QCOMPARE(session.fullAnswer(), "Hel");

        QTRY_COMPARE(session.fullAnswer(), "Hello world");
        QCOMPARE(session.streamingToken(), QVariant("d"));
        // Waits out two more periods to catch a surplus refresh. The expected two changes are
        // "Hel" at once and "Hello world" at the refresh; after a stall the count can differ, so
        // it is then not checked.
        QTest::qWait(2 * RealAudioSession::answerRefreshMs);
        if (withinThePeriod)
            QCOMPARE(answerChanges.size(), 2);
    }

    void historyNavigationStaysInBounds()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        fixture.answered("one", "1");
        fixture.answered("two", "2");

        // The newest entry, index 1, is already on view, so going further leaves the index where
        // it is. Going back from index 0 does the same at the other end.
        session.goToNextQA();
        QCOMPARE(session.currentQAIndex(), 1);
        session.goToPrevQA();
        QCOMPARE(session.currentQAIndex(), 0);
        QCOMPARE(session.currentQuestion(), "one");
        QCOMPARE(session.fullAnswer(), "1");
        // The source is followed by more text, so only its start is compared.
        QVERIFY(session.sourceType().startsWith("Audio "));
        session.goToPrevQA();
        QCOMPARE(session.currentQAIndex(), 0);
        session.goToNextQA();
        QCOMPARE(session.fullAnswer(), "2");
    }

    void aStreamKeepsFillingItsOwnEntryWhileAnOlderOneIsViewed()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        fixture.answered("one", "first answer");
        session.handleMessage(json({ { "type", "question_detected" }, { "text", "two" } }));
        session.handleMessage(token("live "));

        session.goToPrevQA();
        QCOMPARE(session.fullAnswer(), "first answer");
        // Generating describes the entry on view, not the stream: the older answer is finished
        // although tokens still arrive for the newer one.
        QVERIFY(!session.isGenerating());
        session.handleMessage(token("stream"));
        // Long enough for a refresh due from the token just received. It must not write the
        // stream's text over the older answer.
        QTest::qWait(3 * RealAudioSession::answerRefreshMs);
        QCOMPARE(session.fullAnswer(), "first answer");
        QCOMPARE(session.currentQuestion(), "one");

        // Coming back shows all that arrived meanwhile, "live " and "stream", at once and without
        // waiting for a refresh.
        session.goToNextQA();
        QCOMPARE(session.fullAnswer(), "live stream");
        QVERIFY(session.isGenerating());
        session.goToPrevQA();
        // This time the stream also ends while another entry is on view. Its text must go to the
        // entry it belongs to, the second, and leave the shown one alone.
        session.handleMessage(token("!"));
        session.handleMessage(llmEnd);
        QCOMPARE(historyAnswers(session), (QStringList { "first answer", "live stream!" }));
        QCOMPARE(session.fullAnswer(), "first answer");
        session.goToNextQA();
        QCOMPARE(session.fullAnswer(), "live stream!");
        QVERIFY(!session.isGenerating());
    }

    // A view that hears only answerGrew and answerReplaced, as the answer panel's blocks do,
    // holds the shown answer after every change: through streaming, paging away and back in
    // the middle of a stream, a discarded stream, a status line and a failure. While an
    // answer streams on screen the view hears only of the new tails.
    void aViewFollowingTheChangesHoldsTheShownAnswer()
    {
        SessionFixture fixture;
        // The peer turns the client away with a code that lets it retry, so the session stays down
        // without giving up. A question asked in this state shows the status line instead of an
        // empty answer.
        fixture.peer.refuseWith(1011); // down at first, for the status line
        RealAudioSession &session = fixture.start();
        QTRY_COMPARE(session.connectionState(), RealtimeConnection::State::Reconnecting);
        QString view;
        int replaced = 0;
        QStringList faults;
        // The view never reads fullAnswer() to update itself. It appends tails and takes over
        // replacements, so a tail sent twice or left out would show in its text.
        connect(&session, &RealAudioSession::answerGrew, this, [&](const QString &tail) { view += tail; });
        connect(&session, &RealAudioSession::answerReplaced, this, [&](const QString &answer) {
            view = answer;
            ++replaced;
        });
        // The comparison runs at each change notice, so the growth or replacement must have been
        // signalled before it. Mismatches are collected and checked once at the end, because
        // QCOMPARE inside a lambda would return only from the lambda.
        connect(&session, &RealAudioSession::fullAnswerChanged, this, [&] {
            if (view != session.fullAnswer())
                faults.append(QStringLiteral("\"%1\" shown as \"%2\"").arg(session.fullAnswer(), view));
        });
        // Two periods, so that a pending refresh has run before the text is compared.
        const auto settle = [] { QTest::qWait(2 * RealAudioSession::answerRefreshMs); };

        fixture.answered("one", "first answer");
        session.handleMessage(json({ { "type", "question_detected" }, { "text", "two" } }));
        // Read after the question, which may itself replace the shown text. From here to the end
        // of the burst the count must not move, as plain streaming reports only tails.
        const int replacedBefore = replaced;
        for (const char *piece : { "live ", "str", "eam" })
            session.handleMessage(token(piece));
        settle();
        QCOMPARE(session.fullAnswer(), "live stream");
        QCOMPARE(replaced, replacedBefore);

        // Back to the stream while a refresh is still due for a token it already shows.
        session.goToPrevQA();
        // Both tokens arrive while the first entry is on view. Returning shows "live stream!?" in
        // full, so a refresh still pending must not append "!" or "?" a second time.
        session.handleMessage(token("!"));
        session.handleMessage(token("?"));
        session.goToNextQA();
        settle();
        QCOMPARE(session.fullAnswer(), "live stream!?");
        // One more token checks that the tails continue from the right place after the return.
        session.handleMessage(token("."));
        settle();
        QCOMPARE(session.fullAnswer(), "live stream!?.");

        // After the reset the view has to be emptied before "again" is added, or it would keep the
        // discarded text in front.
        session.handleMessage(json({ { "type", "llm_reset" } }));
        session.handleMessage(token("again"));
        settle();
        QCOMPARE(session.fullAnswer(), "again");
        session.handleMessage(
            json({ { "type", "error" }, { "code", "llm_provider_unavailable" }, { "message", "Quota" } }));
        QCOMPARE(session.fullAnswer(), "⚠️ Quota");

        // The socket is down, so a status line stands in the answer's place. It is not part of the
        // answer.
        session.askQuestion(QStringLiteral("three"));
        QCOMPARE(session.fullAnswer(), "Connecting to backend AI streaming engine...");
        fixture.peer.refuseWith(0);
        // Once the peer accepts clients, the waiting question is sent after the next reconnection.
        // Its arrival shows that the status line has served its purpose.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.peer.texts().size(), 1, 5000);
        // The first real token must take the place of whatever the view held, not follow the
        // status text.
        session.handleMessage(token("Yes"));
        QCOMPARE(session.fullAnswer(), "Yes");
        QCOMPARE(faults, QStringList());
    }

    void clearingEmptiesAnswersOrTranscript()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        fixture.answered("one", "1");
        session.handleMessage(json({ { "type", "transcript" }, { "text", "line" }, { "is_final", true } }));
        session.handleMessage(json({ { "type", "transcript" }, { "text", "more" }, { "is_final", false } }));

        // Clears the finished lines and the interim text together, and leaves the answers alone.
        session.clearTranscripts();
        QCOMPARE(session.transcriptList()->count(), 0);
        QCOMPARE(session.interimText(), "");
        QCOMPARE(session.qaHistory()->count(), 1);

        session.clearAnswer();
        QCOMPARE(session.qaHistory()->count(), 0);
        // With no entry left the index is -1, and the question, the answer and the streaming token
        // go back to their empty values.
        QCOMPARE(session.currentQAIndex(), -1);
        QCOMPARE(session.currentQuestion(), "");
        QCOMPARE(session.fullAnswer(), "");
        QCOMPARE(session.streamingToken(), QVariant());
    }

    void modelsKeepTheirContract()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        // Both testers stay attached while rows are added and the models cleared, and report a
        // test failure when a model's signals and its contents disagree.
        QAbstractItemModelTester transcriptTester(
            session.transcriptList(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester historyTester(
            session.qaHistory(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        session.handleMessage(json(
            { { "type", "transcript" }, { "text", "line" }, { "is_final", true }, { "speaker", "Guest" } }));
        fixture.answered("one", "1");
        fixture.answered("two", "2");

        const QModelIndex first = session.qaHistory()->index(0);
        // Roles are looked up by name, the way QML delegates reach them, so a renamed role fails
        // here.
        QCOMPARE(first.data(session.qaHistory()->roleNames().key("answer")).toString(), "1");
        QCOMPARE(session.transcriptList()
                     ->index(0)
                     .data(session.transcriptList()->roleNames().key("speaker"))
                     .toString(),
            "Guest");
        QVERIFY(first.data(session.qaHistory()->roleNames().key("timestamp"))
                    .toString()
                    .contains(QRegularExpression("^\\d\\d:\\d\\d$")));
        // Clearing comes last so that the testers see the removal of existing rows too.
        session.clearAnswer();
        session.clearTranscripts();
    }

    // --- the connection ----------------------------------------------------

    void opensWithItsQueryInOrderAndKeepsTheDeviceId()
    {
        SessionFixture fixture;
        RealAudioSession::Settings settings;
        // Each character needs care in a query: the space becomes %20, the plus %2B, the slash
        // %2F, and é its two UTF-8 bytes, %C3%A9. A plus left as it is could be read as a space.
        settings.token = QStringLiteral("a b+c/é");
        settings.sessionId = QStringLiteral("s-1");
        settings.selectedLanguage = QStringLiteral("Spanish (Español)");
        fixture.start(settings);
        QTRY_COMPARE(fixture.peer.attempts().size(), 1);

        const QString query = fixture.peer.lastRawQuery();
        // The raw query is matched, not the parsed one, because parsing would hide the order and
        // the encoding. The group captures the device id: "hud_" and at least nine digits or
        // lower-case letters.
        const QRegularExpression shape(
            "^token=a%20b%2Bc%2F%C3%A9&session_id=s-1&language=Spanish%20\\(Espa%C3%B1ol\\)"
            "&device_id=(hud_[0-9a-z]{8}[0-9a-z]+)&device_name=Linux%20PC%20Stealth%20HUD&device_os=linux$");
        const auto match = shape.match(query);
        QVERIFY2(match.hasMatch(), qPrintable(query));
        const QString deviceId = match.captured(1);
        QCOMPARE(fixture.storage.value(deviceIdKey), std::optional<QString>(deviceId));

        // Having no session id leaves the item out of the query instead of sending it empty. The
        // change reconnects by itself, and the device id stays the same.
        fixture.session->setSessionId(std::nullopt);
        QTRY_COMPARE(fixture.peer.attempts().size(), 2);
        QCOMPARE(fixture.peer.lastQuery().queryItemValue("device_id"), deviceId);
        QVERIFY(!fixture.peer.lastQuery().hasQueryItem("session_id"));

        // The stored value is looked up for each connection: once removed, the next one makes a
        // new id and stores it.
        QVERIFY(fixture.storage.remove(deviceIdKey));
        fixture.session->setToken(QStringLiteral("other"));
        QTRY_COMPARE(fixture.peer.attempts().size(), 3);
        const QString renewed = fixture.peer.lastQuery().queryItemValue("device_id");
        QVERIFY(renewed.startsWith("hud_") && renewed != deviceId);
        QCOMPARE(fixture.storage.value(deviceIdKey), std::optional<QString>(renewed));
    }

    void reconnectsEvery2000MsAfterALostConnection()
    {
        LogCapture log;
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        // Set before the drop, so that each retry is turned away and a further one has to follow.
        fixture.peer.refuseWith(1011);
        fixture.peer.drop();

        // Three attempts are the first connection and two retries about two seconds apart, hence
        // the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.peer.attempts().size() >= 3, 8000);
        const auto &attempts = fixture.peer.attempts();
        for (int i = 1; i < 3; ++i) {
            const qint64 gap = attempts[i].atMs - attempts[i - 1].atMs;
            // The lower bound allows 100 ms of timer slack under the 2000 ms delay. The wide upper
            // bound leaves room for a slow machine but still rules out a delay that doubles.
            QVERIFY2(gap >= 1900 && gap < 4000, qPrintable(QString::number(gap)));
        }
        QVERIFY(log.mentions("info: [RealAudio WS] Connected to backend websocket."));
        // A connection cut without a close frame is reported as 1006; 1011 is the code the peer
        // gives when it turns the retries away.
        QVERIFY(log.mentions("info: [RealAudio WS] Disconnected (code: 1006)."));
        QVERIFY(log.mentions("info: [RealAudio WS] Disconnected (code: 1011)."));
        QVERIFY(log.mentions("info: [RealAudio WS] Reconnecting in 2.0s..."));
        // The fixture's token is "tok", so this checks that the log lines do not carry the token
        // of the query.
        QVERIFY(!log.mentions("tok"));
    }

    // --- what the service can do ---------------------------------------------

    void saysWhatTheServiceLacks_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("transcribes");
        const QString noRecognizer
            = QStringLiteral("This assistant service has no speech recognizer: nothing will be transcribed.");
        const QString noModel
            = QStringLiteral("This assistant service has no language model: answers cannot be generated.");
        // Takes the fields by value and adds the type, so a row can leave a provider out or give
        // it a value of the wrong type.
        const auto capabilities = [](const QJsonObject &fields) {
            QJsonObject message = fields;
            message.insert("type", "capabilities");
            return json(message);
        };
        // Silence counts as no complaint: the service is taken to transcribe, and no notice is
        // shown.
        QTest::newRow("a service that never says") << QStringList {} << "" << true;
        QTest::newRow("both providers")
            << QStringList { capabilities({ { "speech_to_text", true }, { "language_model", true } }) } << ""
            << true;
        QTest::newRow("no speech recognizer")
            << QStringList { capabilities({ { "speech_to_text", false }, { "language_model", true } }) }
            << noRecognizer << false;
        QTest::newRow("no language model")
            << QStringList { capabilities({ { "speech_to_text", true }, { "language_model", false } }) }
            << noModel << true;
        // Both notices appear, the recogniser's first, with a line break between them.
        QTest::newRow("neither") << QStringList { capabilities(
            { { "speech_to_text", false }, { "language_model", false } }) }
                                 << noRecognizer + u'\n' + noModel << false;
        QTest::newRow("a provider left out is not missing")
            << QStringList { capabilities({ { "language_model", false } }) } << noModel << true;
        // The second message is dropped as a whole, because "no" is not a boolean. Its valid
        // language_model field must not take effect either, so the first message's notice stays as
        // it was.
        QTest::newRow("a malformed message changes nothing")
            << QStringList { capabilities({ { "speech_to_text", false } }),
                   capabilities({ { "speech_to_text", "no" }, { "language_model", false } }) }
            << noRecognizer << false;
    }
    void saysWhatTheServiceLacks()
    {
        QFETCH(QStringList, messages);
        QFETCH(QString, notice);
        QFETCH(bool, transcribes);
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        for (const QString &message : messages)
            fixture.peer.send(message);
        // Gives the messages time to arrive. The rows that expect an empty notice would otherwise
        // pass before anything had been handled.
        QTest::qWait(100);
        QTRY_COMPARE(fixture.session->serviceNotice(), notice);
        QCOMPARE(fixture.session->serviceTranscribes(), transcribes);
    }

    // What one service said is forgotten when the socket goes: the next one may be another service.
    void aLostConnectionForgetsWhatTheServiceSaid()
    {
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        QSignalSpy changed(fixture.session.get(), &RealAudioSession::serviceCapabilitiesChanged);
        fixture.peer.send(json({ { "type", "capabilities" }, { "speech_to_text", false } }));
        QTRY_VERIFY(!fixture.session->serviceTranscribes());
        fixture.peer.send(json({ { "type", "capabilities" }, { "speech_to_text", false } }));
        QTest::qWait(50);
        // The second, identical message changes nothing, so it must not signal a change.
        QCOMPARE(changed.size(), 1);

        fixture.peer.drop();
        QTRY_COMPARE(fixture.session->connectionState(), RealtimeConnection::State::Reconnecting);
        // The defaults return as soon as the socket is lost, not only after the next connection.
        // This is the second change counted at the end.
        QVERIFY(fixture.session->serviceTranscribes());
        QCOMPARE(fixture.session->serviceNotice(), QString());
        // An older service on the other side says nothing: the HUD claims nothing either.
        QTRY_COMPARE_WITH_TIMEOUT(
            fixture.session->connectionState(), RealtimeConnection::State::Connected, 10000);
        QTest::qWait(100);
        QVERIFY(fixture.session->serviceTranscribes());
        QCOMPARE(changed.size(), 2);
    }

    void stopsForGoodOnTheServicesRefusalCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("4001") << 4001;
        QTest::newRow("4002") << 4002;
        QTest::newRow("4003") << 4003;
    }
    void stopsForGoodOnTheServicesRefusalCodes()
    {
        QFETCH(int, code);
        LogCapture log;
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        fixture.peer.close(code);
        const QString stopped
            = QStringLiteral("warning: [RealAudio WS] Connection stopped permanently due to code %1.")
                  .arg(code);
        QTRY_VERIFY(log.mentions(stopped));
        // Longer than the 2000 ms retry delay, so a retry wrongly scheduled would have shown up as
        // a second attempt.
        QTest::qWait(2600);
        QCOMPARE(fixture.peer.attempts().size(), 1);
        QVERIFY(!log.mentions("Reconnecting"));

        // A new token is the way out.
        fixture.session->setToken(QStringLiteral("renewed"));
        QTRY_COMPARE(fixture.peer.attempts().size(), 2);
        QCOMPARE(fixture.peer.lastQuery().queryItemValue("token"), "renewed");
    }

    void aLanguageChangeReconnectsWithTheNewLabelOnly()
    {
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        QCOMPARE(fixture.audio.recognizer->startedTags, QStringList { "en-US" });

        fixture.session->setSelectedLanguage(QStringLiteral("Spanish (Español)"));
        // The change closes the open socket and makes a new one, because the language travels in
        // the connection's query.
        QTRY_COMPARE(fixture.peer.attempts().size(), 2);
        QVERIFY2(fixture.peer.lastRawQuery().contains("&language=Spanish%20(Espa%C3%B1ol)&"),
            qPrintable(fixture.peer.lastRawQuery()));
        QTRY_COMPARE(fixture.peer.openClients(), 1);
        // The socket closed on purpose must not also start the usual retry. Past the 2000 ms delay
        // there are still two attempts: the first one and the one made for the language.
        QTest::qWait(2600);
        QCOMPARE(fixture.peer.attempts().size(), 2);
        // The microphone side restarted, and the recogniser took the new language.
        QCOMPARE(fixture.audio.recognizer->startedTags, QStringList { "es-ES" });

        // Hindi leads to the recogniser tag "en-US", unlike Spanish with its own. The restart on
        // the microphone side happens within the call, so there is nothing to wait for.
        fixture.session->setSelectedLanguage(QStringLiteral("Hindi"));
        QCOMPARE(fixture.audio.recognizer->startedTags, QStringList { "en-US" });
    }

    void disposingEndsTheConnectionForGood()
    {
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        fixture.session->dispose();
        QTRY_COMPARE(fixture.peer.openClients(), 0);
        // Waits past the retry delay: the close made by dispose() must not be taken for a lost
        // connection.
        QTest::qWait(2600);
        QCOMPARE(fixture.peer.attempts().size(), 1);
        QVERIFY(!fixture.session->isMicActive());
    }

    void neverSendsTheTokenUnencryptedToAnotherMachine()
    {
        LogCapture log;
        SessionFixture fixture;
        RealAudioSession::Settings settings;
        // A token that could not turn up in the log by chance, so its absence there means
        // something.
        settings.token = QStringLiteral("secret-abc");
        // An unencrypted address that is not this machine. The peer's own ws address is accepted,
        // as the end of the test shows.
        settings.wsUrl = QStringLiteral("ws://192.0.2.1:9/ws");
        fixture.start(settings);
        QVERIFY(log.mentions(
            "warning: [Lumivale] Refused to send the bearer token unencrypted to ws://192.0.2.1:9/ws"));
        // Past the retry delay, so one warning means that the refusal is not repeated by a
        // reconnection timer.
        QTest::qWait(2300);
        QCOMPARE(log.all().filter("Refused to send").size(), 1);
        QVERIFY(!log.mentions("secret-abc"));

        // A safe address is the way out.
        fixture.session->setWsUrl(fixture.peer.wsUrl());
        QTRY_COMPARE(fixture.peer.attempts().size(), 1);
        QCOMPARE(fixture.peer.lastQuery().queryItemValue("token"), "secret-abc");
    }

    // --- questions -----------------------------------------------------------

    // The client's side of each recorded exchange that starts with a request:
    // the engine sends exactly the recorded request and shows the recorded answer.
    void speaksAsTheRecordedExchangesSay_data()
    {
        QTest::addColumn<QString>("fixture");
        // Recordings without a client line have no request to replay and are left out here.
        for (const QString &name : protocolFixtureNames())
            if (!protocolFixtureTexts(readProtocolFixture(name), true).isEmpty())
                QTest::newRow(qPrintable(name)) << name;
    }
    void speaksAsTheRecordedExchangesSay()
    {
        QFETCH(QString, fixture);
        const QList<ProtocolFixtureLine> lines = readProtocolFixture(fixture);
        const QString request = protocolFixtureTexts(lines, true).first();
        SessionFixture session;
        QVERIFY(session.connect());

        // The recorded request is parsed with the protocol's own parser, then made again through
        // the session's public methods, so the two forms can be compared.
        const auto parsed = lumivale::protocol::parseClientMessage(request);
        QVERIFY(parsed.ok());
        if (const auto *ask = std::get_if<lumivale::protocol::AskQuestion>(&*parsed)) {
            // The history lists questions and answers in turn, so each pair becomes one finished
            // entry. The "Interviewer: " prefix is removed because the session adds it when
            // sending; left in, it would appear twice.
            for (qsizetype i = 0; i + 1 < ask->history.size(); i += 2)
                session.answered(ask->history[i].content.mid(QStringLiteral("Interviewer: ").size()),
                    ask->history[i + 1].content);
            session.session->askQuestion(ask->text, QStringLiteral("Chat"));
        } else {
            const auto &read = std::get<lumivale::protocol::ReadScreen>(*parsed);
            QVERIFY(session.session->solveCodingScreen(read.targetLanguage, read.imageBase64));
        }
        QTRY_COMPARE(session.peer.texts().size(), 1);
        // Compared as objects, so every field has to match but their order does not.
        QCOMPARE(parse(session.peer.texts().first()), parse(request));

        QString answer;
        bool failed = false;
        for (const ProtocolFixtureLine &line : lines) {
            if (line.fromClient)
                continue;
            session.peer.send(line.text());
            // Rebuilds the expected answer by the same rules as the session: tokens append, a
            // reset empties, and an error replaces the text with its marked message.
            if (line.type() == u"llm_token")
                answer += line.message.value(u"token").toString();
            else if (line.type() == u"llm_reset")
                answer.clear();
            else if (line.type() == u"error")
                answer = QStringLiteral("⚠️ ") + line.message.value(u"message").toString();
            // Overwritten for each service line, so after the loop it tells whether the last of
            // them was an error.
            failed = line.type() == u"error";
        }
        // The lines come through the socket, so the end of the generation is the sign that the
        // last one has been handled.
        QTRY_VERIFY(!session.session->isGenerating());
        QCOMPARE(session.session->fullAnswer(), answer);
        QCOMPARE(
            historyAnswers(*session.session).last(), failed ? QStringLiteral("failed: ") + answer : answer);
    }

    void askQuestionCarriesTheLastCompletedExchanges_data()
    {
        QTest::addColumn<int>("completed");
        QTest::addColumn<bool>("oneUnanswered");
        QTest::addColumn<QStringList>("expectedQuestions");
        // The unanswered question comes last and is left out, since only finished exchanges are
        // sent.
        QTest::newRow("two completed and one unanswered") << 2 << true << QStringList { "q0", "q1" };
        // Six exchanges are cut to the newest four, q2 to q5, still with the oldest first.
        QTest::newRow("six completed: the last four") << 6 << false << QStringList { "q2", "q3", "q4", "q5" };
        QTest::newRow("nothing before") << 0 << false << QStringList {};
    }
    void askQuestionCarriesTheLastCompletedExchanges()
    {
        QFETCH(int, completed);
        QFETCH(bool, oneUnanswered);
        QFETCH(QStringList, expectedQuestions);
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        for (int i = 0; i < completed; ++i)
            fixture.answered(QStringLiteral("q%1").arg(i), QStringLiteral("a%1").arg(i));
        if (oneUnanswered)
            fixture.session->handleMessage(json({ { "type", "question_detected" }, { "text", "pending" } }));

        fixture.session->askQuestion(QStringLiteral("  Next?  "), QStringLiteral("Chat"));
        QTRY_COMPARE(fixture.peer.texts().size(), 1);
        const QJsonObject sent = parse(fixture.peer.texts().first());
        QCOMPARE(sent.value("type").toString(), "ask_question");
        QCOMPARE(sent.value("text").toString(), "Next?");
        const QJsonArray history = sent.value("history").toArray();
        // Each exchange takes two messages, a question and its answer, so the four kept of six
        // give eight.
        QCOMPARE(history.size(), 2 * expectedQuestions.size());
        for (int i = 0; i < expectedQuestions.size(); ++i) {
            // Takes the number out of "q3" to find the matching answer "a3", which shows that the
            // pairs were not mixed up.
            const QString n = expectedQuestions[i].mid(1);
            QCOMPARE(history[2 * i].toObject(),
                (QJsonObject { { "role", "user" }, { "content", "Interviewer: q" + n } }));
            QCOMPARE(history[2 * i + 1].toObject(),
                (QJsonObject { { "role", "assistant" }, { "content", "a" + n } }));
        }
        QCOMPARE(fixture.session->currentQuestion(), "Next?");
        QVERIFY(fixture.session->sourceType().startsWith("Chat "));
        // The question has gone out but no token has come back, so the streaming token is an empty
        // string and not an invalid value.
        QCOMPARE(fixture.session->streamingToken(), QVariant(QString()));
        // The new entry is brought into view, at the last index.
        QCOMPARE(fixture.session->currentQAIndex(), fixture.session->qaHistory()->count() - 1);
    }

    void blankQuestionsAreNotAsked()
    {
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        fixture.session->askQuestion(QStringLiteral(" \t "));
        // Time for a message to reach the peer, had one been sent.
        QTest::qWait(100);
        QVERIFY(fixture.peer.texts().isEmpty());
        QCOMPARE(fixture.session->qaHistory()->count(), 0);
    }

    void aQuestionWhileDownIsSentOnceTheSocketOpens()
    {
        SessionFixture fixture;
        fixture.peer.refuseWith(1011);
        RealAudioSession &session = fixture.start();
        QTRY_COMPARE(fixture.peer.attempts().size(), 1);
        // The client must have seen the close, not only the peer.
        QTRY_COMPARE(session.connectionState(), RealtimeConnection::State::Reconnecting);

        session.askQuestion(QStringLiteral("Are you there?"));
        QCOMPARE(session.fullAnswer(), "Connecting to backend AI streaming engine...");
        QVERIFY(session.isGenerating());
        // The question now waits for a retry to succeed, so the limit below must be longer than
        // the 2000 ms reconnection delay.
        fixture.peer.refuseWith(0);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.peer.texts().size(), 1, 5000);
        QCOMPARE(parse(fixture.peer.texts().first()).value("text").toString(), "Are you there?");
        // Sending the question removes the status line, but the answer is still awaited, so
        // generating stays true.
        QCOMPARE(session.fullAnswer(), "");
        QVERIFY(session.isGenerating());
    }

    void aQuestionGivesUpAfter25Retries()
    {
        SessionFixture fixture;
        // A refusal code, so the connection does not come back while the question waits and its
        // retries run out.
        fixture.peer.refuseWith(4001);
        RealAudioSession &session = fixture.start();
        // The client must have seen the close, not only the peer.
        QTRY_COMPARE(session.connectionState(), RealtimeConnection::State::Refused);
        QTRY_COMPARE(fixture.peer.attempts().size(), 1);

        QElapsedTimer elapsed;
        elapsed.start();
        session.askQuestion(QStringLiteral("Anyone?"));
        QTRY_COMPARE_WITH_TIMEOUT(session.fullAnswer(),
            "Failed to reach AI streaming engine. Please ensure the backend is running.", 10000);
        // Giving up takes about five seconds. The bound leaves 100 ms for timer slack and catches
        // a session that gives up early.
        QVERIFY2(elapsed.elapsed() >= 4900, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!session.isGenerating());
        // The notice is only shown. The entry keeps an empty answer and is not marked as failed.
        QCOMPARE(historyAnswers(session), QStringList { "" });
    }

    void readsTheScreen_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("captured");
        QTest::addColumn<QString>("sent");
        // The text up to and including the comma is cut off, so "data:image/jpeg;base64,QUJD" is
        // sent as "QUJD".
        QTest::newRow("a data URL loses its prefix")
            << QString() << QStringLiteral("data:image/jpeg;base64,QUJD") << QStringLiteral("QUJD");
        QTest::newRow("plain Base64 is sent unchanged")
            << QString() << QStringLiteral("QUJD") << QStringLiteral("QUJD");
        // Both are present here. The image passed by the caller is sent, after the same removal of
        // its prefix, and the captured one is not.
        QTest::newRow("a given image wins over capture")
            << QStringLiteral("data:x,R0lG") << QStringLiteral("QUJD") << QStringLiteral("R0lG");
    }
    void readsTheScreen()
    {
        QFETCH(QString, given);
        QFETCH(QString, captured);
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        fixture.screen = captured;
        QVERIFY(fixture.session->takeScreenshotOfCode(QStringLiteral("Rust"), given));
        QCOMPARE(fixture.session->currentQuestion(), "💻 Reading coding problem from screen...");
        QCOMPARE(fixture.session->fullAnswer(),
            "Analyzing coding problem with Vision AI & drafting optimal solution...");
        QVERIFY(fixture.session->isGenerating());
        QVERIFY(fixture.session->sourceType().startsWith("Screen "));
        // A screen read opens no entry when it is sent. Question and answer show placeholder texts
        // until the service replies.
        QCOMPARE(fixture.session->qaHistory()->count(), 0);
        QTRY_COMPARE(fixture.peer.texts().size(), 1);
        QTEST(parse(fixture.peer.texts().first()).value("image_base64").toString(), "sent");
        QCOMPARE(parse(fixture.peer.texts().first()).value("target_language").toString(), "Rust");
        QCOMPARE(parse(fixture.peer.texts().first()).value("type").toString(), "read_screen");
    }

    void aScreenReadFailsWithoutAnImageOrAConnection()
    {
        SessionFixture fixture;
        fixture.peer.refuseWith(4003);
        RealAudioSession &session = fixture.start();
        // The client must have seen the close, not only the peer.
        QTRY_COMPARE(session.connectionState(), RealtimeConnection::State::Refused);

        // The expected message has to be announced before the call. Qt Test also fails the test if
        // it does not appear, so this checks the warning too.
        QTest::ignoreMessage(QtWarningMsg, "[RealAudio] captureScreen returned null or empty.");
        QVERIFY(!session.solveCodingScreen());
        QCOMPARE(session.currentQuestion(), "");
        QCOMPARE(session.fullAnswer(), "");
        // The fixture's first capture fails without a reason, so a general text is used in its
        // place.
        QCOMPARE(session.screenCaptureError(), "the capture gave no image");

        // The platform's reason is kept for the HUD to name, until a capture succeeds.
        fixture.screen
            = lumivale::Result<QString>::failure("screencapture failed to capture screen: no X server");
        QTest::ignoreMessage(QtWarningMsg, "[RealAudio] captureScreen returned null or empty.");
        QVERIFY(!session.solveCodingScreen());
        QCOMPARE(session.screenCaptureError(), "screencapture failed to capture screen: no X server");

        // The capture works now, and the missing connection is what stops the read. The earlier
        // capture error is cleared because it no longer applies.
        fixture.screen = QStringLiteral("QUJD");
        QVERIFY(!session.take_screenshot_of_code());
        QCOMPARE(session.fullAnswer(), "Cannot analyze screen: Backend WebSocket is disconnected.");
        QCOMPARE(session.screenCaptureError(), "");
        QVERIFY(!session.isGenerating());
    }

    // --- the microphone side ---------------------------------------------------

    void microphoneFramesChangeChannelWithSharedAudio()
    {
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        QVERIFY(fixture.session->isMicActive());
        // One block of a constant, non-zero level, so that a muted frame can be told from a live
        // one.
        const QVector<float> block(lumivale::audio::blockSize, 0.25f);
        fixture.audio.microphone->deliver(block, 48000);
        QTRY_COMPARE(fixture.peer.frames().size(), 1);
        // Resampled to 16 kHz: at most a third of the block, less what the filter holds back.
        QVERIFY(fixture.peer.frames().first().size() <= 1 + 2 * 683);
        QCOMPARE(int(fixture.peer.frames().first().at(0)), 1);

        fixture.session->toggleMic();
        QVERIFY(!fixture.session->isMicActive());
        fixture.audio.microphone->deliver(block, 16000);
        QTRY_COMPARE(fixture.peer.frames().size(), 2);
        // While muted, frames keep flowing but hold silence. At 16 kHz nothing is resampled, so
        // the 2048 samples give exactly 4096 zero bytes after the channel byte.
        QCOMPARE(fixture.peer.frames().last().mid(1), QByteArray(2 * 2048, '\0'));
        fixture.session->toggleMic();
        QVERIFY(fixture.session->isMicActive());
        // Switching the microphone back on starts the recogniser a second time.
        QCOMPARE(fixture.audio.recognizer->startedTags.size(), 2);

        fixture.session->dispose();
        // Dispose first, then drop the fake microphone: the session must be finished with the
        // device before it goes.
        fixture.audio.microphone.clear();
        QCOMPARE(fixture.peer.frames().size(), 2);
    }

    void aLateEndOfAReplacedMeetingSourceLeavesItsSuccessorRunning()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        session.chooseMeetingAudio(QStringLiteral("meeting"));
        QVERIFY(session.isSharedAudioActive());

        // The first device goes away, and before that news is handled the user picks another.
        fixture.audio.meeting->latest->endByItself();
        session.chooseMeetingAudio(QStringLiteral("speakers"));
        QCoreApplication::processEvents();
        QVERIFY(session.isSharedAudioActive());
        QVERIFY(fixture.audio.meeting->latest->isLive());

        // Its own end still stops it.
        fixture.audio.meeting->latest->endByItself();
        // The same event from the source now in use does count, which shows that late ends are
        // told apart and not simply ignored.
        QTRY_VERIFY(!session.isSharedAudioActive());
    }

    void aRefusedMicrophoneIsReported()
    {
        SessionFixture fixture;
        // Empty but not null: the fake refuses with an empty message, while a null string, set
        // further down, lets the microphone open.
        fixture.audio.microphoneFailure = QString(""); // refused without a message
        QTest::ignoreMessage(QtCriticalMsg, "[RealAudio] Failed to access microphone: ");
        RealAudioSession &session = fixture.start();
        // With no message from the device a general text is shown, so the user still learns that
        // access failed.
        QCOMPARE(session.micError(), QVariant("Microphone access denied"));
        QVERIFY(!session.isMicActive());

        fixture.audio.microphoneFailure = QString();
        // The microphone is off after the refusal, so toggling tries to open it again. Success
        // also clears the old error.
        session.toggleMic();
        QVERIFY(session.isMicActive());
        QCOMPARE(session.micError(), QVariant());
    }

    void recogniserErrorsAndEndsAreHandled()
    {
        SessionFixture fixture;
        RealAudioSession &session = fixture.start();
        FakeRecognizer *recognizer = fixture.audio.recognizer;
        // A network error is only logged. The microphone error stays unset, because just the
        // missing permission is something for the user to act on here.
        QTest::ignoreMessage(QtWarningMsg, "[RealAudio] SpeechRecognition warning/error: network");
        recognizer->fail(QStringLiteral("network"));
        QCOMPARE(session.micError(), QVariant());
        QTest::ignoreMessage(QtWarningMsg, "[RealAudio] SpeechRecognition warning/error: not-allowed");
        recognizer->fail(QStringLiteral("not-allowed"));
        QCOMPARE(session.micError(), QVariant("Microphone permission required"));

        // A recogniser that stops by itself is started again while the microphone is on, which
        // makes the second start. After toggleMic() has switched it off, another end must leave it
        // stopped.
        recognizer->end();
        QCOMPARE(recognizer->startedTags.size(), 2);
        session.toggleMic();
        recognizer->end();
        QCOMPARE(recognizer->startedTags.size(), 2);
    }

    void localPauseTurnsSpokenQuestionsIntoQuestions_data()
    {
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<bool>("asked");
        QTest::newRow("two phrases joined, opening with How")
            << QStringList { "How do you", "scale it" } << true;
        // No opening word is needed: the question mark at the end is enough.
        QTest::newRow("a trailing question mark") << QStringList { "You did that?" } << true;
        // Records that only the beginning of the text is compared, without regard to case or to
        // where the word ends, so "Cancel" passes as "can".
        QTest::newRow("Cancel matches the prefix can") << QStringList { "Cancel the order" } << true;
        QTest::newRow("a statement returns to idle") << QStringList { "So I think", "that is it" } << false;
    }
    void localPauseTurnsSpokenQuestionsIntoQuestions()
    {
        QFETCH(QStringList, phrases);
        QFETCH(bool, asked);
        SessionFixture fixture;
        // With the connection refused for good the session has to find the questions in the user's
        // speech by itself, which it does not do while the socket is up.
        fixture.peer.refuseWith(4001);
        RealAudioSession &session = fixture.start();
        // The client must have seen the close, not only the peer.
        QTRY_COMPARE(session.connectionState(), RealtimeConnection::State::Refused);
        FakeRecognizer *recognizer = fixture.audio.recognizer;

        QList<SpeechResult> results;
        // Each phrase arrives twice, first as an unfinished piece of three letters and then in
        // full. The number passed to hear() is the index of the result that changed; the earlier
        // ones are sent again with it.
        for (const QString &phrase : phrases) {
            recognizer->hear(
                results + QList<SpeechResult> { { phrase.left(3), false } }, int(results.size()));
            QCOMPARE(session.pauseStatus(), "speaking");
            QCOMPARE(session.interimText(), phrase.left(3));
            results.append({ phrase, true });
            recognizer->hear(results, int(results.size()) - 1);
            // A finished phrase starts the wait for a pause, and the next unfinished one turns the
            // status back to "speaking". The phrases of one turn are thus gathered.
            QCOMPARE(session.pauseStatus(), "pausing");
            QVERIFY(session.isWaitingForPause());
        }
        QCOMPARE(session.transcriptList()->count(), phrases.size());
        QCOMPARE(session.transcriptList()->at(0).speaker, "You");

        QTRY_VERIFY_WITH_TIMEOUT(session.pauseStatus() != "pausing", 4000);
        if (asked) {
            QCOMPARE(session.pauseStatus(), "triggered");
            // The phrases are joined with a space into one question: "How do you" and "scale it"
            // become "How do you scale it".
            QCOMPARE(session.currentQuestion(), phrases.join(' '));
            QVERIFY(session.sourceType().startsWith("Audio "));
            // The question was asked but cannot be sent, so the answer shows the status line for a
            // missing connection.
            QCOMPARE(session.fullAnswer(), "Connecting to backend AI streaming engine...");
        } else {
            QCOMPARE(session.pauseStatus(), "idle");
            QCOMPARE(session.qaHistory()->count(), 0);
        }
    }

    void withTheSocketUpSpokenPhrasesOnlyReachTheTranscript()
    {
        SessionFixture fixture;
        QVERIFY(fixture.connect());
        fixture.audio.recognizer->hear({ { "How are you", false } });
        // With the socket up the recogniser's unfinished text is not shown, and a finished phrase
        // does not start the local wait for a pause.
        QCOMPARE(fixture.session->interimText(), "");
        QCOMPARE(fixture.session->pauseStatus(), "speaking");
        fixture.audio.recognizer->hear({ { "How are you?", true } });
        QCOMPARE(fixture.session->pauseStatus(), "speaking");
        // Long enough for the local pause to run out, so a question wrongly made from this phrase
        // would have appeared in the history.
        QTest::qWait(2300);
        QCOMPARE(fixture.session->qaHistory()->count(), 0);
        QCOMPARE(transcriptLines(*fixture.session), QStringList { "You:How are you?" });
        QVERIFY(fixture.peer.texts().isEmpty());
    }
};

// No window is needed, so the event loop of a core application is enough and the tests can run
// without a display.
QTEST_GUILESS_MAIN(TestRealAudioSession)
#include "tst_realaudiosession.moc"
