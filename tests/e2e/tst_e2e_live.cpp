// A live session of the program (its own RealAudioSession, the real
// microphone of the test environment) on the realtime socket of the real
// lumivale-server, which replays scripted speech-to-text and language model.

#include "client/audio/PlatformAudio.h"
#include "client/realtime/RealAudioSession.h"
#include "tests/e2e/DesktopAgainstServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestMicrophone.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace lumivale;
using namespace lumivale::test;
using lumivale::realtime::RealAudioSession;
using lumivale::realtime::ScreenGrab;

namespace {

constexpr int Answered = DesktopAgainstServer::answerMs;
// Must match the captured log line exactly. Each test that talks to the model waits for it before
// sending anything.
const QString Connected = QStringLiteral("info: [RealAudio WS] Connected to backend websocket.");
// What the scripted model answers only when the session's company and resume ground the prompt.
const QString GroundedAnswer
    = QStringLiteral("Globex ships every day, and I kept the build green for 200 engineers.");
// Both the text spoken into the test microphone and the transcript expected back, so the two must
// agree to the letter.
const QString HeardQuestion = QStringLiteral("Why would you like to work at Globex?");
const QString SpokenAnswer = QStringLiteral("I kept the build green.");

QVariantMap creationFields(const QString &company, const QString &resumeId)
{
    return { { "company_name", company }, { "role", "Platform Engineer" },
        { "job_description", "Keep the delivery pipeline fast." }, { "resume_id", resumeId } };
}

// Counts the lines containing the text, not its occurrences: a line that has it twice counts once.
qsizetype linesMentioning(const LogCapture &log, const QString &text)
{
    return log.all().filter(text).size();
}

} // namespace

// All tests share one server, two accounts and three sessions: one open, one completed and one of
// the other account. Each test opens its own RealAudioSession through openLive(), waits for a log
// line that tells how the connection went, and then reads the answer, history or transcript from
// that object.
class E2eLiveTest : public QObject {
    Q_OBJECT

private:
    DesktopAgainstServer m_e2e;
    QString m_token, m_otherToken;
    QString m_openSession, m_completedSession, m_othersSession;

    // As the live HUD opens its engine: the signed-in token, the chosen
    // session, the service address and the platform's audio devices.
    std::unique_ptr<RealAudioSession> openLive(
        const QString &token, const QString &sessionId,
        ScreenGrab captureScreen = [] { return Result<QString>::failure(QStringLiteral("no screen")); })
    {
        // The client must already be running, so initTestCase() starts it before any test gets
        // here. The session uses the client's local storage, which therefore has to outlive it.
        ClientSingletons &client = m_e2e.client();
        auto live = std::make_unique<RealAudioSession>(
            RealAudioSession::Settings {
                token, QStringLiteral("English"), client.addresses().wsUrl.toString(), sessionId, {} },
            RealAudioSession::Services {
                client.localStorage(), std::move(captureScreen), audio::platformAudioBackends() });
        // The connection is not awaited here, so callers look for the log line themselves. Unless
        // a test passes a capture of its own, grabbing the screen fails with "no screen".
        live->start();
        return live;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        m_token = m_e2e.signUp(QStringLiteral("grace@example.org"));
        m_otherToken = m_e2e.signUp(QStringLiteral("linus@example.org"));
        QVERIFY(!m_token.isEmpty() && !m_otherToken.isEmpty());
        ApiClient &api = m_e2e.startClient().apiClient();
        // Saved before createSession() is called, which is given no token, unlike upload() and
        // serverApi().
        m_e2e.client().signedInToken().saveAuthToken(m_token);

        const QString resume = m_e2e.upload("/api/resumes", m_token,
            { { "title", "CV" }, { "text", "Kept the build green for 200 engineers." },
                { "is_active", true } });
        QVERIFY(!resume.isEmpty());
        m_openSession = m_e2e.createSession(creationFields("Globex", resume));
        m_completedSession = m_e2e.createSession(creationFields("Initech", {}));
        QVERIFY(!m_openSession.isEmpty() && !m_completedSession.isEmpty());
        // Set up before the call so that no delivery is missed. Both must have arrived before the
        // tests start, or the session might not yet count as completed when the server is expected
        // to refuse it.
        QSignalSpy delivered(&api, &ApiClient::pendingSaveDelivered);
        api.completeLiveSession(m_completedSession, m_token, 5000, QStringLiteral("Done."), {});
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, Answered);

        const HttpResponse others = m_e2e.serverApi("POST", "/api/sessions", m_otherToken,
            { { "company_name", "Umbrella" }, { "role", "SRE" }, { "job_description", "Pager duty." } });
        m_othersSession = others.json().value("session_id").toString();
        QVERIFY2(!m_othersSession.isEmpty(), others.body.constData());
    }

    void typedQuestionIsAnsweredInTheSessionsContext()
    {
        LogCapture log;
        auto live = openLive(m_token, m_openSession);
        QTRY_VERIFY_WITH_TIMEOUT(log.mentions(Connected), Answered);

        live->askQuestion(QStringLiteral("Why do you want to work at Globex?"));
        // An answer that is still incomplete is simply compared again until it equals the whole
        // text or the time is up.
        QTRY_COMPARE_WITH_TIMEOUT(live->fullAnswer(), GroundedAnswer, Answered);
        // The history is read only after generation has ended, and it holds one entry because this
        // session was asked just one question.
        QTRY_VERIFY_WITH_TIMEOUT(!live->isGenerating(), Answered);
        const auto &history = live->qaHistory()->entries();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.last().question, QStringLiteral("Why do you want to work at Globex?"));
        QCOMPARE(history.last().answer, GroundedAnswer);

        live->dispose();
        // Checked after dispose(), so that lines logged while closing are covered too. The token
        // may appear neither in the client's log nor in the server's output.
        QVERIFY(!log.all().join(u'\n').contains(m_token));
        QVERIFY(!m_e2e.server().output().contains(m_token.toUtf8()));
    }

    // The capture arrives as a data URL; the server must get a decodable image.
    void screenIsReadAndItsProblemAnswered()
    {
        // A small blank picture is enough, as the model's answer is scripted. It is encoded in
        // memory, and the capture function gets its own copy of the resulting text.
        QImage screen(64, 32, QImage::Format_RGB32);
        screen.fill(Qt::white);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(screen.save(&buffer, "JPEG"));
        const QString dataUrl
            = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());

        LogCapture log;
        auto live = openLive(m_token, m_openSession, [dataUrl] { return Result<QString>(dataUrl); });
        QTRY_VERIFY_WITH_TIMEOUT(log.mentions(Connected), Answered);
        QVERIFY(live->solveCodingScreen(QStringLiteral("Python")));
        QTRY_COMPARE_WITH_TIMEOUT(live->fullAnswer(),
            QStringLiteral("Walk the list once, turning each next pointer back."), Answered);
        // Nobody typed this question: it is the problem read from the screen, and it is recorded
        // like one that was asked.
        QCOMPARE(live->qaHistory()->entries().last().question, QStringLiteral("Reverse a linked list."));
        QVERIFY(live->sourceType().startsWith(QLatin1String("Screen")));
    }

    void providerFailureIsShownAsTheAnswer()
    {
        LogCapture log;
        auto live = openLive(m_token, m_openSession);
        QTRY_VERIFY_WITH_TIMEOUT(log.mentions(Connected), Answered);
        live->askQuestion(QStringLiteral("Something the model has no answer for"));
        // The warning sign at the start tells a failure from a real answer. Generation must end as
        // well, or the session would seem busy for good.
        QTRY_VERIFY_WITH_TIMEOUT(live->fullAnswer().startsWith(QStringLiteral("⚠️ ")), Answered);
        QTRY_VERIFY_WITH_TIMEOUT(!live->isGenerating(), Answered);
    }

    // Runs after initTestCase(), so the tokens and session ids are already filled in. Each row
    // gives one reason for refusal with its own close code: 4001 for the token, 4002 for a
    // finished session, 4003 for somebody else's.
    void refusedSessionIsNotRetried_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<int>("closeCode");
        QTest::newRow("tampered token") << tamperedToken(m_token, 2) << m_openSession << 4001;
        QTest::newRow("completed session") << m_token << m_completedSession << 4002;
        QTest::newRow("another user's session") << m_token << m_othersSession << 4003;
    }

    void refusedSessionIsNotRetried()
    {
        QFETCH(QString, token);
        QFETCH(QString, sessionId);
        QFETCH(int, closeCode);
        LogCapture log;
        auto live = openLive(token, sessionId);
        const QString stopped
            = QStringLiteral("[RealAudio WS] Connection stopped permanently due to code %1.").arg(closeCode);
        QTRY_VERIFY_WITH_TIMEOUT(log.mentions(stopped), Answered);

        // Longer than the reconnect delay: nothing more happens.
        QTest::qWait(3000);
        // Exactly one disconnection and no reconnection: a second attempt would be refused too and
        // add another line.
        QCOMPARE(linesMentioning(log, QStringLiteral("[RealAudio WS] Disconnected (code: ")), 1);
        QCOMPARE(linesMentioning(log, QStringLiteral("[RealAudio WS] Reconnecting")), 0);
        QVERIFY(!live->isConnected());
    }

    // Speech on the default microphone reaches the server on the channel of
    // its speaker: channel 1 (the interviewer) while it is the only source,
    // channel 2 (the user) beside the meeting's audio. Only the interviewer's
    // question is answered. The scripted speech-to-text hears the lines in order.
    void speechIsTranscribedAsItsSpeaker_data()
    {
        QTest::addColumn<bool>("meetingAudio");
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<QString>("line");
        // The rows must stay in this order, because the scripted recognizer gives the question
        // first and the spoken answer second, whichever row is running.
        QTest::newRow("microphone alone") << false << "Interviewer" << HeardQuestion;
        QTest::newRow("microphone beside the meeting") << true << "You" << SpokenAnswer;
    }

    void speechIsTranscribedAsItsSpeaker()
    {
        QFETCH(bool, meetingAudio);
        QFETCH(QString, speaker);
        QFETCH(QString, line);
        // Checked before a session is opened, so a machine without the test microphone skips the
        // row without using up a scripted line.
        if (!TestMicrophone::available())
            QSKIP("needs the microphone of scripts/with-test-env.sh");

        LogCapture log;
        auto live = openLive(m_token, m_openSession);
        QTRY_VERIFY_WITH_TIMEOUT(log.mentions(Connected), Answered);
        QVERIFY(live->isMicActive());
        // Adding the meeting as a second source is what turns the microphone's speaker from
        // "Interviewer" into "You".
        if (meetingAudio) {
            live->chooseMeetingAudio(QStringLiteral("meeting"));
            QVERIFY(live->isSharedAudioActive());
        }

        TestMicrophone microphone;
        QVERIFY(microphone.say(line));
        // Only final entries count, since an interim one may still change. Speaker and text must
        // match in the same entry.
        const auto heard = [&] {
            for (const auto &entry : live->transcriptList()->entries()) {
                if (entry.isFinal && entry.speaker == speaker && entry.text == line)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard(), 30000);
        // Only the interviewer's question leads to an answer, so the other row has none to wait
        // for.
        if (!meetingAudio) {
            QTRY_COMPARE_WITH_TIMEOUT(live->fullAnswer(), GroundedAnswer, Answered);
            QCOMPARE(live->qaHistory()->entries().last().question, HeardQuestion);
        }
        // Playback has to be over before the row ends, or the rest of it could run into the next
        // session.
        QTRY_VERIFY_WITH_TIMEOUT(microphone.finished(), Answered);
    }
};

QTEST_MAIN(E2eLiveTest)
#include "tst_e2e_live.moc"
