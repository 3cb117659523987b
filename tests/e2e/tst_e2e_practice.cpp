// Practice mode of the desktop program in this process, on the two-monitor
// test display, against the real lumivale-server replaying scripted
// providers: a mock session made in the creation form opens the practice
// screen and the system's voice reads its first question; speech played into
// the test microphone becomes the answer and is scored once the speaker
// pauses; Exit saves the session, which the portal's page then shows with
// its feedback line. With the server gone the default deck shows and an
// evaluation is unavailable, never a score. What the screen shows is read
// back from its QML tree; clicks and typing are the X server's own (xdotool).

#include "app/DesktopApplication.h"
#include "tests/e2e/DesktopAgainstServer.h"
#include "tests/support/QuickTree.h"
#include "tests/support/TestMicrophone.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace lumivale;
using namespace lumivale::test;
using namespace lumivale::test::quick_tree;

#if defined(__SANITIZE_ADDRESS__)
// The speech-dispatcher client looks for the end of its reply with strstr
// once a line, over the whole reply so far; AddressSanitizer's strstr check
// measures that reply each time, which turns listing espeak-ng's voices when
// the voice starts into minutes. Its other checks stay.
extern "C" const char *__asan_default_options()
{
    return "intercept_strstr=0";
}
#endif

namespace {

constexpr int Shown = 30000;
constexpr int Answered = DesktopAgainstServer::answerMs;
// The recogniser waits for the pause after the words, the service
// transcribes, then the screen waits its own pause before it submits.
constexpr int Heard = 60000;

QQuickItem *withProperty(const char *name, const QString &value, const char *qmlType = nullptr)
{
    return shown([=](QQuickItem *item) {
        return (!qmlType || isA(item, qmlType)) && item->property(name).toString() == value;
    });
}

QString textOf(const QString &objectName)
{
    QQuickItem *item = named(objectName);
    return item ? item->property("text").toString() : QString();
}

// The screen that has just appeared may still be sizing the window.
bool clickWhenShown(const std::function<QQuickItem *()> &find)
{
    if (!QTest::qWaitFor([&] { return find() != nullptr; }, Shown))
        return false;
    QTest::qWait(1000);
    return click(find());
}

// A text field asks for the keyboard when clicked; typing waits until it has it.
bool typeInto(QQuickItem *field, const QString &text)
{
    if (!click(field))
        return false;
    if (!QTest::qWaitFor([&] { return field->hasActiveFocus() && window()->isActive(); }, Shown))
        return false;
    xdotool({ "type", "--delay", "30", text });
    return true;
}

QString shownQuestion()
{
    // The question sits between styled quotation marks.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|[\u201C\u201D]"));
    return textOf(QStringLiteral("questionText")).remove(tags);
}

} // namespace

class E2ePracticeTest : public QObject {
    Q_OBJECT

    DesktopAgainstServer m_e2e;
    HttpClient m_http;
    Browser m_portal;
    QString m_token;

    static QQuickItem *practiceScreen()
    {
        return shown([](QQuickItem *item) { return isA(item, "PracticeHud"); });
    }

    // --- the steps, in order ---------------------------------------------------

    void aMockSessionFromTheFormOpensPractice()
    {
        QVERIFY(clickWhenShown([] { return withProperty("tooltip", "Create a new interview session"); }));
        QVERIFY(clickWhenShown([] { return withProperty("text", "Mock Interview", "SecondaryButton"); }));
        QVERIFY(typeInto(withProperty("accessibleName", "Company Name"), QStringLiteral("Initech")));
        QVERIFY(typeInto(
            withProperty("accessibleName", "Target Role / Position"), QStringLiteral("Backend Engineer")));
        QVERIFY(typeInto(withProperty("accessibleName", "Job Description / Requirements"),
            QStringLiteral("Build and run the storage layer.")));
        QVERIFY(click(withProperty("tooltip", "Check the details and go on")));
        QVERIFY(clickWhenShown([] { return withProperty("tooltip", "Create the session and launch it"); }));
        QVERIFY(
            clickWhenShown([] { return withProperty("tooltip", "Check the microphone and open the HUD"); }));
        QVERIFY(QTest::qWaitFor([] { return practiceScreen() != nullptr; }, Shown));
        QCOMPARE(textOf(QStringLiteral("jobTitleText")), QStringLiteral("Initech - Backend Engineer"));

        // The service's deck replaces the default one.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("questionCounter")), "Question 1 of 2", Answered);
        QCOMPARE(shownQuestion(), QStringLiteral("Tell me about a hard bug."));
        // The system's voice reads the new question to its end.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("readAloudButton")), "Speaking...", Shown);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("readAloudButton")), "Play Voice", Shown);
    }

    void aSpokenAnswerIsScoredAfterThePause()
    {
        QVERIFY(click(named(QStringLiteral("speakButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("speakButton")), "Stop Mic", Shown);
        TestMicrophone microphone;
        QVERIFY(microphone.say(QStringLiteral("I found a race in the cache and fixed it with a lock.")));

        // The scripted provider's first transcript, submitted on its own.
        QTRY_COMPARE_WITH_TIMEOUT(
            textOf(QStringLiteral("answerArea")), "Why would you like to work at Globex?", Heard);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("scoreText")), "★ 7.5 / 10", Heard);
        QCOMPARE(textOf(QStringLiteral("feedbackText")), QStringLiteral("Quantify the result."));
        QCOMPARE(textOf(QStringLiteral("speakButton")), QStringLiteral("Speak Answer"));
        QVERIFY(named(QStringLiteral("proceedButton")));
        QTRY_VERIFY_WITH_TIMEOUT(microphone.finished(), Shown);
    }

    void exitSavesWhatThePortalShows()
    {
        QVERIFY(click(named(QStringLiteral("exitPracticeButton"))));
        QVERIFY(QTest::qWaitFor([] { return practiceScreen() == nullptr; }, Shown));

        const QString transcript = QStringLiteral(
            "Interviewer: Tell me about a hard bug.\nCandidate: Why would you like to work at Globex?\n"
            "[Feedback - Score 7.5/10]: Quantify the result.");
        const auto initech = [&] {
            const QJsonDocument listed
                = QJsonDocument::fromJson(m_e2e.serverApi("GET", "/api/sessions", m_token).body);
            const QJsonArray all
                = listed.isArray() ? listed.array() : listed.object().value("sessions").toArray();
            for (const QJsonValue &session : all) {
                if (session[QLatin1String("company_name")].toString() == QLatin1String("Initech"))
                    return m_e2e.serverSession(m_token, session[QLatin1String("id")].toString());
            }
            return QJsonObject();
        };
        QTRY_COMPARE_WITH_TIMEOUT(initech().value("status").toString(), QString("completed"), Answered);
        const QJsonObject saved = initech();
        QCOMPARE(saved.value("mode").toString(), QStringLiteral("mock"));
        QCOMPARE(saved.value("transcript").toString(), transcript);
        QVERIFY(saved.value("duration_seconds").toInt() >= 1);

        const HttpResponse page
            = m_http.send("GET", m_e2e.server().url("/dashboard/sessions/" + saved.value("id").toString()),
                {}, { { "Cookie", m_portal.cookieHeader() } });
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        for (const QString &line : QStringList { "Tell me about a hard bug.",
                 "Why would you like to work at Globex?", "[Feedback - Score 7.5/10]: Quantify the result." })
            QVERIFY2(html.contains(line.toHtmlEscaped()), qPrintable(line));
    }

    // The session list still shows what it loaded; the server goes before
    // the practice screen opens.
    void withTheServerGoneNothingIsScored()
    {
        QVERIFY(clickWhenShown([] { return withProperty("companyName", "Globex", "SessionCard"); }));
        QVERIFY(QTest::qWaitFor(
            [] { return withProperty("tooltip", "Check the microphone and open the HUD") != nullptr; },
            Shown));
        QCOMPARE(m_e2e.server().stop(), 0);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[MockHUD\\] Using default practice question suite: "));
        QVERIFY(
            clickWhenShown([] { return withProperty("tooltip", "Check the microphone and open the HUD"); }));
        QVERIFY(QTest::qWaitFor([] { return practiceScreen() != nullptr; }, Shown));

        QTRY_VERIFY_WITH_TIMEOUT(withProperty("tooltip", "Regenerate new questions")->isEnabled(), Answered);
        QCOMPARE(textOf(QStringLiteral("questionCounter")), QStringLiteral("Question 1 of 5"));
        QCOMPARE(shownQuestion(),
            QStringLiteral(
                "Can you describe a challenging architectural or technical project you led recently?"));

        QVERIFY(typeInto(named(QStringLiteral("answerArea")), QStringLiteral("I kept the build green.")));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("evaluateButton"))->isEnabled(), Shown);
        QVERIFY(click(named(QStringLiteral("evaluateButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("evaluationUnavailable")), Answered);
        QVERIFY(named(QStringLiteral("evaluationRetryButton")));
        QVERIFY2(!named(QStringLiteral("scoreText")), qPrintable(textOf(QStringLiteral("scoreText"))));
        QVERIFY(!named(QStringLiteral("breakdown")));
    }

    void runSteps()
    {
        const QList<void (E2ePracticeTest::*)()> steps {
            &E2ePracticeTest::aMockSessionFromTheFormOpensPractice,
            &E2ePracticeTest::aSpokenAnswerIsScoredAfterThePause,
            &E2ePracticeTest::exitSavesWhatThePortalShows, &E2ePracticeTest::withTheServerGoneNothingIsScored
        };
        for (const auto step : steps) {
            (this->*step)();
            if (QTest::currentTestFailed())
                break;
        }
        QCoreApplication::quit();
    }

private slots:
    void initTestCase()
    {
        if (!TestMicrophone::available())
            QSKIP("needs the microphone and display of scripts/with-test-env.sh");
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        const QUrl link = desktopSignInLink(m_http, m_e2e.server(), QStringLiteral("create_account"),
            QStringLiteral("practice@example.org"), DesktopAgainstServer::password, m_portal);
        m_token = QUrlQuery(link).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        QVERIFY(!m_token.isEmpty());
        QVERIFY(testing::storeTokenInKeyring(m_token));
        // Listed when the program starts, for the last step.
        const HttpResponse created = m_e2e.serverApi("POST", "/api/sessions", m_token,
            { { "session_type", "mock" }, { "company_name", "Globex" }, { "role", "Build Engineer" },
                { "job_description", "Keep the pipeline green." } });
        QVERIFY2(!created.json().value("session_id").toString().isEmpty(), created.body.constData());
        addressProgramAt(m_e2e.server());
    }

    void aPracticeSessionFromTheFormToThePortal()
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        const int status = runDesktopApplication(
            *app, [this](CommandInvoker &) { QTimer::singleShot(0, this, &E2ePracticeTest::runSteps); });
        QCOMPARE(status, 0);
    }
};

QTEST_MAIN(E2ePracticeTest)
#include "tst_e2e_practice.moc"
