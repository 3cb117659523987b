// Practice mode against the real lumivale-server with scripted providers:
// speech played into the test microphone is transcribed by the server,
// becomes the answer, is evaluated after the pause, and Exit saves the
// session with its feedback line; with the server gone, the default deck
// shows and the evaluation is unavailable, never a score.

#include "client/audio/MicrophoneCapture.h"
#include "tests/e2e/DesktopAgainstServer.h"
#include "ui/practice/PracticeDevices.h"
#include "ui/practice/PracticeSession.h"
#include "ui/practice/ServiceRecognizer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace lumivale;
using namespace lumivale::test;
using namespace lumivale::practice;

class E2ePracticeTest : public QObject {
    Q_OBJECT

private:
    DesktopAgainstServer m_e2e;
    QString m_token;
    std::unique_ptr<PracticeDevices> m_devices;

    std::unique_ptr<PracticeSession> openPractice(const QString &sessionId)
    {
        auto session = std::make_unique<PracticeSession>();
        session->setApi(&m_e2e.client().apiClient());
        session->setDevices(m_devices.get());
        session->setToken(m_token);
        session->setJobTitle(QStringLiteral("Initech"));
        session->setSessionId(sessionId);
        session->open();
        return session;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        m_token = m_e2e.signUp(QStringLiteral("practice@example.org"));
        QVERIFY(!m_token.isEmpty());
        // What the program does with the token of a sign-in link: the recogniser sends with it.
        m_e2e.startClient().tokenStorage().saveAuthToken(m_token);
        ApiClient &api = m_e2e.client().apiClient();
        m_devices = std::make_unique<PracticeDevices>(PracticeDevices::Factories { {},
            [&api] { return makeServiceRecognizer(std::make_unique<audio::MicrophoneCapture>(), api); } });
    }
    void cleanupTestCase() { m_devices.reset(); }

    void spokenAnswerIsScoredAndSaved()
    {
        const QString fifo = qEnvironmentVariable("LUMIVALE_TEST_MIC_FIFO");
        if (fifo.isEmpty())
            QSKIP("needs the microphone of scripts/with-test-env.sh");
        const QString sessionId
            = m_e2e.createSession({ { "company_name", "Initech" }, { "role", "Backend Engineer" },
                { "job_description", "Build and run the storage layer." }, { "session_type", "mock" } });
        QVERIFY(!sessionId.isEmpty());

        auto practice = openPractice(sessionId);
        QTRY_COMPARE_WITH_TIMEOUT(practice->questions(),
            QStringList({ "Tell me about a hard bug.", "Why this team?" }), DesktopAgainstServer::answerMs);

        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("answer.wav"));
        const QString raw = dir.filePath(QStringLiteral("answer.raw"));
        QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"),
                     { "-w", wav, "I found a race in the cache and fixed it with a lock." }),
            0);
        QCOMPARE(QProcess::execute(QStringLiteral("sox"),
                     { wav, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", raw,
                         "pad", "0.5", "2" }),
            0);
        practice->toggleListening();
        QVERIFY(practice->listening());
        QProcess talker;
        talker.start(QStringLiteral("sh"), { "-c", "cat \"$0\" > \"$1\"", raw, fifo });
        QVERIFY(talker.waitForStarted());

        // The scripted provider's first transcript, submitted on its own after the pause.
        QTRY_COMPARE_WITH_TIMEOUT(
            practice->answerText(), QStringLiteral("Why would you like to work at Globex?"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(practice->outcome(), PracticeSession::Outcome::Scored, 30000);
        QCOMPARE(practice->scoreText(), QStringLiteral("★ 7.5 / 10"));
        QVERIFY(!practice->listening());
        QTRY_COMPARE_WITH_TIMEOUT(talker.state(), QProcess::NotRunning, 30000);

        practice->saveAndClose();
        const auto saved = [&] { return m_e2e.serverSession(m_token, sessionId); };
        QTRY_COMPARE_WITH_TIMEOUT(saved().value("status").toString(), QStringLiteral("completed"), 30000);
        QCOMPARE(saved().value("transcript").toString(),
            QStringLiteral(
                "Interviewer: Tell me about a hard bug.\nCandidate: Why would you like to work at Globex?\n"
                "[Feedback - Score 7.5/10]: Quantify the result."));
    }

    // Last: it stops the server.
    void serverGoneGivesDefaultsAndNoScore()
    {
        m_e2e.server().stop();
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[MockHUD\\] Using default practice question suite: "));
        auto practice = openPractice(QStringLiteral("gone"));
        QTRY_VERIFY_WITH_TIMEOUT(!practice->generating(), DesktopAgainstServer::answerMs);
        QCOMPARE(practice->questions(), defaultQuestions());
        practice->setAnswerText(QStringLiteral("I kept the build green."));
        practice->evaluate();
        QTRY_COMPARE_WITH_TIMEOUT(
            practice->outcome(), PracticeSession::Outcome::Unavailable, DesktopAgainstServer::answerMs);
        QVERIFY(practice->scoreTone().isEmpty());
        QVERIFY(!practice->results().first().score);
    }
};

QTEST_MAIN(E2ePracticeTest)
#include "tst_e2e_practice.moc"
