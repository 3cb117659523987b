// The desktop program's live HUD in this process, on the two-monitor test
// display, against the real lumivale-server replaying a scripted language
// model and streaming its speech-to-text to a fake service in this process: a
// sign-in link, a session opened from the list, speech into the test
// microphone shown as it is recognised, then detected and answered with the
// answer's timing, a typed question answered, the screen read and answered,
// click-through, and End saving the session to the portal, also when the portal is
// down at that moment, with the transcript of a three-hour interview. What the HUD shows is read back from
// its QML tree; clicks and typing are the X server's own (xdotool).

#include "app/DesktopApplication.h"
#include "client/realtime/RealAudioSession.h"
#include "client/storage/AuthTokenStorage.h"
#include "tests/e2e/DesktopAgainstServer.h"
#include "tests/formatting/BlockDescription.h"
#include "tests/support/FakeRealtimeTranscription.h"
#include "tests/support/PortalBrowser.h"
#include "tests/support/QuickTree.h"
#include "tests/support/TestMicrophone.h"
#include "tests/support/X11Probe.h"

#include <QJSValue>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace lumivale;
using namespace lumivale::test;
using namespace lumivale::test::quick_tree;
using lumivale::formatting::Block;
using lumivale::formatting::BlockKind;
using lumivale::formatting::Span;
using lumivale::formatting::SpanKind;
using lumivale::formatting::Tone;

namespace {

constexpr int Shown = 30000;
constexpr int Answered = DesktopAgainstServer::answerMs;
// The outbox waits 10 s before its first retry, 20 s before the next.
constexpr int Retried = 45000;

const QString HeardQuestion = QStringLiteral("Tell me about a flaky build you fixed?");
const QString TypedQuestion = QStringLiteral("How would you cache the results?");
const QString ScreenProblem = QStringLiteral("Reverse a linked list.");

// The transcript lines of a three-hour interview (over 200 KB saved), as the
// service would have sent them.
QList<realtime::TranscriptEntry> longInterview(const QString &topic)
{
    QList<realtime::TranscriptEntry> lines;
    for (int i = 0; i < 2200; ++i) {
        const QString speaker = i % 2 == 0 ? QStringLiteral("Interviewer") : QStringLiteral("You");
        lines.append({ QStringLiteral("long-%1").arg(i),
            QStringLiteral("%1, line %2: we kept the release train on time while the team moved "
                           "every service to the new build farm.")
                .arg(topic)
                .arg(i),
            true, speaker, QStringLiteral("10:%1").arg(i % 60, 2, 10, QLatin1Char('0')) });
    }
    return lines;
}

// The lines as the saved transcript writes them.
QString savedForm(const QList<realtime::TranscriptEntry> &lines)
{
    QStringList saved;
    for (const realtime::TranscriptEntry &line : lines)
        saved.append(
            QStringLiteral("[%1] %2: %3")
                .arg(line.timestamp,
                    line.speaker == QLatin1String("You") ? QStringLiteral("Candidate") : line.speaker,
                    line.text));
    return saved.join(u'\n');
}

void xsetroot(const QString &colour)
{
    QProcess::execute(QStringLiteral("xsetroot"), { "-solid", colour });
}

QVariantList listOf(const QVariant &value)
{
    return value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant().toList() : value.toList();
}

// A block of the answer as its delegate holds it.
Block blockIn(const QQuickItem *delegate)
{
    Block block;
    block.kind = BlockKind(delegate->property("kind").toInt());
    block.tone = Tone(delegate->property("tone").toInt());
    block.label = delegate->property("label").toString();
    block.language = delegate->property("language").toString();
    block.code = delegate->property("code").toString();
    for (const QVariant &span : listOf(delegate->property("spans"))) {
        const QVariantMap map = span.toMap();
        block.spans.append(Span { SpanKind(map.value(QStringLiteral("kind")).toInt()),
            map.value(QStringLiteral("text")).toString() });
    }
    return block;
}

} // namespace

class E2eLiveHudTest : public QObject {
    Q_OBJECT

    DesktopAgainstServer m_e2e;
    FakeRealtimeTranscription m_transcription { { HeardQuestion } };
    QString m_heardLatency; // the latency line of the heard question's answer
    HttpClient m_http;
    Browser m_browser;
    QString m_token;
    QString m_answeredSession, m_savedLaterSession;

    // --- the window and its items ------------------------------------------

    // A screen that has just appeared may still be sizing the window.
    static bool clickWhenShown(const std::function<QQuickItem *()> &find)
    {
        if (!QTest::qWaitFor([&] { return find() != nullptr; }, Shown))
            return false;
        QTest::qWait(1000);
        return click(find());
    }

    // The window as the X server shows it, into LUMIVALE_SCREENSHOT_DIR when
    // that is set: with no compositor on the test display, what the window
    // does not draw shows the desktop beneath.
    static void saveScreen(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LUMIVALE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(500);
        const QRect area = window()->frameGeometry();
        QProcess::execute(QStringLiteral("import"),
            { "-window", "root", "-crop",
                QStringLiteral("%1x%2+%3+%4")
                    .arg(area.width())
                    .arg(area.height())
                    .arg(area.x())
                    .arg(area.y()),
                folder + u'/' + name + QStringLiteral(".png") });
    }

    static bool pointTo(QQuickItem *item)
    {
        if (!item)
            return false;
        const QPoint at = window()->mapToGlobal(
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
        return true;
    }
    // Whether the X server gives the pointer to the HUD's window, rather
    // than to the desktop beneath it.
    static bool pointerOnHud()
    {
        const QString where = testing::x11::run(QStringLiteral("xdotool"), { "getmouselocation", "--shell" });
        return where.contains(QStringLiteral("WINDOW=") + testing::x11::windowId(*window()) + u'\n');
    }

    // --- what the live HUD shows -------------------------------------------

    static QStringList transcriptLines()
    {
        QStringList lines;
        for (QQuickItem *line : shownItems([](QQuickItem *item) { return isA(item, "TranscriptLine"); }))
            lines.append(line->property("speaker").toString() + QStringLiteral(": ")
                + line->property("text").toString());
        return lines;
    }
    static QString shownQuestion()
    {
        QQuickItem *question = named(QStringLiteral("questionText"));
        return question ? question->property("text").toString() : QString();
    }
    // The formatted answer, one described block per delegate.
    static QStringList shownAnswer()
    {
        QStringList blocks;
        QQuickItem *panel = named(QStringLiteral("answerLoader"));
        if (!panel)
            return blocks;
        for (QQuickItem *delegate :
            shownItems([](QQuickItem *item) { return isA(item, "AnswerBlockDelegate"); }, panel))
            blocks.append(block_description::describe(blockIn(delegate)));
        return blocks;
    }
    static bool answerFinished() { return !named(QStringLiteral("caret")) && !shownAnswer().isEmpty(); }
    // The line being recognised, under the transcript.
    static QString interimLine()
    {
        QQuickItem *box = named(QStringLiteral("interimBox"));
        if (!box)
            return {};
        const QList<QQuickItem *> texts
            = shownItems([](QQuickItem *item) { return isA(item, "QQuickText"); }, box);
        return texts.isEmpty() ? QString() : texts.first()->property("text").toString();
    }
    static QString shownText(const QString &name)
    {
        QQuickItem *item = named(name);
        return item ? item->property("text").toString() : QString();
    }

    QQuickItem *sessionCard(const QString &company)
    {
        return shown([&](QQuickItem *item) {
            return isA(item, "SessionCard") && item->property("companyName").toString() == company;
        });
    }
    static QQuickItem *launchButton()
    {
        return shown([](QQuickItem *item) {
            return item->property("tooltip").toString()
                == QLatin1String("Check the microphone and open the HUD");
        });
    }

    // --- the portal ----------------------------------------------------------

    QString createSession(const QString &company)
    {
        const HttpResponse created = m_e2e.serverApi("POST", "/api/sessions", m_token,
            { { "session_type", "interview" }, { "company_name", company }, { "role", "Build Engineer" },
                { "job_description", "Keep the pipeline green." } });
        return created.json().value("session_id").toString();
    }
    // The session's review page in the portal, as the signed-in browser sees it.
    QString reviewPage(const QString &id)
    {
        return QString::fromUtf8(
            m_http
                .send("GET", m_e2e.server().url(QStringLiteral("/dashboard/sessions/") + id), {},
                    { { "Cookie", m_browser.cookieHeader() } })
                .body);
    }
    qsizetype serverLogLines(const QString &pattern)
    {
        return QString::fromUtf8(m_e2e.server().output())
            .split(u'\n')
            .filter(QRegularExpression(pattern))
            .size();
    }

    // --- the steps, in order ---------------------------------------------------

    // The portal's sign-in page answers with a lumivale:// link; the desktop
    // hands it to the running program, which asks before it signs in.
    void signInThroughALink()
    {
        QVERIFY(QTest::qWaitFor([] { return named(QStringLiteral("pairButton")) != nullptr; }, Shown));
        const QUrl link = desktopSignInLink(m_http, m_e2e.server(), QStringLiteral("sign_in"),
            QStringLiteral("grace@example.org"), DesktopAgainstServer::password, m_browser);
        QCOMPARE(link.scheme(), QStringLiteral("lumivale"));
        QProcess handOver;
        handOver.start(QStringLiteral(LUMIVALE_DESKTOP_BINARY), { link.toString(QUrl::FullyEncoded) });
        QVERIFY(handOver.waitForFinished(20000));
        QVERIFY(clickWhenShown([] { return named(QStringLiteral("confirmSignIn")); }));
        QVERIFY(QTest::qWaitFor([&] { return sessionCard(QStringLiteral("Globex")) != nullptr; }, Shown));
    }

    void openTheSession(const QString &company)
    {
        QVERIFY(clickWhenShown([&] { return sessionCard(company); }));
        QVERIFY(clickWhenShown(&launchButton));
        QVERIFY(QTest::qWaitFor(
            [] {
                QQuickItem *connection = named(QStringLiteral("connectionText"));
                return connection && connection->property("text").toString() == QLatin1String("Connected");
            },
            Shown));
    }

    void speechIsHeardAndItsQuestionAnswered()
    {
        TestMicrophone microphone;
        QVERIFY(microphone.say(HeardQuestion));
        // The words show while the interviewer still talks: before the pause
        // after them has sent the line's audio off as a whole.
        QString interim;
        int commitsThen = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                interim = interimLine();
                commitsThen = m_transcription.commits;
                return !interim.isEmpty();
            },
            Shown));
        QVERIFY2(commitsThen == 0 && HeardQuestion.startsWith(interim + u' '),
            qPrintable(interim + QStringLiteral(" after commits: ") + QString::number(commitsThen)));
        QVERIFY(transcriptLines().isEmpty());
        saveScreen(QStringLiteral("live-interim-line"));
        QTRY_COMPARE_WITH_TIMEOUT(transcriptLines(), QStringList { "Interviewer: " + HeardQuestion }, Shown);
        QTRY_COMPARE_WITH_TIMEOUT(interimLine(), QString(), Shown);
        QTRY_COMPARE_WITH_TIMEOUT(shownQuestion(), HeardQuestion, Answered);
        QTRY_VERIFY_WITH_TIMEOUT(answerFinished(), Answered);
        // The panel lays out the last blocks at its next frame.
        QTRY_COMPARE_WITH_TIMEOUT(shownAnswer(),
            QStringList(
                { "heading amber: Say this", "star amber Situation: One build in five failed at random.",
                    "star green Action: I pinned the c{cache} keys and split the suites.",
                    "star purple Result: Green builds for 200 engineers.", "code bash: ci --retries=0" }),
            Shown);
        QTRY_VERIFY_WITH_TIMEOUT(microphone.finished(), Answered);
        saveScreen(QStringLiteral("live-without-compositor"));
        answerTimingIsShown();
    }

    // The answer's footer says how long the pause took to become a question,
    // and the first word to come.
    void answerTimingIsShown()
    {
        QCOMPARE(shownText(QStringLiteral("sourceText")).left(6), QStringLiteral("Audio "));
        QTRY_VERIFY_WITH_TIMEOUT(!shownText(QStringLiteral("latencyText")).isEmpty(), Shown);
        const QString shown = shownText(QStringLiteral("latencyText"));
        static const QRegularExpression form(
            QStringLiteral("^· heard (\\d+\\.\\d\\d) s · first word (\\d+\\.\\d\\d) s$"));
        const QRegularExpressionMatch figures = form.match(shown);
        QVERIFY2(figures.hasMatch(), qPrintable(shown));
        const double heard = figures.captured(1).toDouble();
        const double firstWord = figures.captured(2).toDouble();
        // The providers answer at once; a busy machine still takes seconds at most.
        QVERIFY2(heard >= 0 && heard <= firstWord && firstWord < 10, qPrintable(shown));
        m_heardLatency = shown.mid(2);
        saveScreen(QStringLiteral("live-latency-line"));
    }

    // Typed into the ask dialog, which takes the keyboard for itself 50 ms after it shows.
    void askTyped(const QString &question)
    {
        QVERIFY(click(named(QStringLiteral("chatButton"))));
        QVERIFY(QTest::qWaitFor(
            [] {
                QQuickItem *input = named(QStringLiteral("askInput"));
                return input && input->hasActiveFocus() && window()->isActive();
            },
            Shown));
        xdotool({ "type", "--delay", "30", question });
        xdotool({ "key", "Return" });
    }

    void aTypedQuestionIsAnswered()
    {
        askTyped(TypedQuestion);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(shownQuestion(), TypedQuestion, Answered);
        QTRY_VERIFY_WITH_TIMEOUT(answerFinished(), Answered);
        QTRY_COMPARE_WITH_TIMEOUT(shownAnswer(),
            QStringList({ "numbered 1: Key by the request.", "bullet: Expire after b{ten minutes}." }),
            Shown);
    }

    // The whole desktop goes to the service, which reads the problem off it.
    void aScreenReadIsAnswered()
    {
        QVERIFY(click(named(QStringLiteral("screenshotButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownAnswer().join(u'\n').contains(QLatin1String("Walk the list once")), Answered);
        QTRY_VERIFY_WITH_TIMEOUT(answerFinished(), Answered);
        QCOMPARE(shownQuestion(), ScreenProblem);
        // The capture's toast lies over the bar's middle until it times out.
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("toast")) == nullptr, Shown);
    }

    // Click-through lets the pointer through everywhere but its own button,
    // which turns it off again.
    void clickThroughLeavesOnlyItsButton()
    {
        QVERIFY(click(named(QStringLiteral("optionsButton"))));
        QVERIFY2(pointerOnHud(), "the bar does not take the pointer");
        QVERIFY(clickWhenShown([] { return named(QStringLiteral("privateSwitch")); }));
        QVERIFY(
            QTest::qWaitFor([] { return named(QStringLiteral("clickThroughButton")) != nullptr; }, Shown));
        saveScreen(QStringLiteral("live-click-through"));
        // The HUD measures its one clickable area a moment after the button
        // shows; from then on the bar's pointer goes to the desktop.
        QVERIFY(pointTo(named(QStringLiteral("optionsButton"))));
        QVERIFY(QTest::qWaitFor([] { return !pointerOnHud(); }, Shown));
        QVERIFY(click(named(QStringLiteral("optionsButton"))));
        QTest::qWait(500);
        QVERIFY2(named(QStringLiteral("optionsMenu")), "the bar let the click through");
        QVERIFY(click(named(QStringLiteral("clickThroughButton"))));
        QVERIFY(
            QTest::qWaitFor([] { return named(QStringLiteral("clickThroughButton")) == nullptr; }, Shown));
        QVERIFY(click(named(QStringLiteral("optionsButton"))));
        QVERIFY(QTest::qWaitFor([] { return named(QStringLiteral("optionsMenu")) == nullptr; }, Shown));
    }

    // What the service sent over three hours, after the lines heard so far.
    static void hearLongInterview(const QList<realtime::TranscriptEntry> &lines)
    {
        QQuickItem *hud = shown([](QQuickItem *item) { return isA(item, "LiveHud"); });
        QVERIFY(hud);
        auto *session
            = qobject_cast<realtime::RealAudioSession *>(hud->property("session").value<QObject *>());
        QVERIFY(session);
        for (const realtime::TranscriptEntry &line : lines)
            session->transcriptList()->append(line);
    }

    void endSavesTheSession()
    {
        const QList<realtime::TranscriptEntry> interview = longInterview(QStringLiteral("Globex"));
        hearLongInterview(interview);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(click(named(QStringLiteral("endButton"))));
        QVERIFY(QTest::qWaitFor([&] { return sessionCard(QStringLiteral("Initech")) != nullptr; }, Shown));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_e2e.serverSession(m_token, m_answeredSession).value("notes_status").toString(),
            QString("ready"), Answered);
        const QJsonObject saved = m_e2e.serverSession(m_token, m_answeredSession);
        QCOMPARE(saved.value("status").toString(), "completed");
        QVERIFY(saved.value("duration_seconds").toInt() >= 1);
        const QString transcript = saved.value("transcript").toString();
        const qsizetype firstLineEnd = transcript.indexOf(u'\n');
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d\\] Interviewer: ")
                     + QRegularExpression::escape(HeardQuestion) + u'$')
                     .match(transcript.left(firstLineEnd))
                     .hasMatch(),
            qPrintable(transcript.left(300)));
        QCOMPARE(transcript.mid(firstLineEnd + 1), savedForm(interview));
        QVERIFY2(transcript.toUtf8().size() > 200 * 1024, qPrintable(QString::number(transcript.size())));
        QCOMPARE(serverLogLines("PATCH /api/sessions/" + m_answeredSession + " 2\\d\\d"), 1);
        const QString review = reviewPage(m_answeredSession);
        for (const realtime::TranscriptEntry &line : interview)
            QVERIFY2(review.contains(line.text), qPrintable(line.text));
        QStringList suggested;
        for (const QJsonValue &suggestion : saved.value("ai_suggestions").toArray())
            suggested.append(suggestion[QLatin1String("question")].toString());
        QCOMPARE(suggested, QStringList({ HeardQuestion, TypedQuestion, ScreenProblem }));
        QCOMPARE(saved.value("ai_suggestions")[0][QLatin1String("latency")].toString(), m_heardLatency);
        QVERIFY2(review.contains(m_heardLatency), qPrintable(m_heardLatency));
        QCOMPARE(saved.value("notes").toString(), "Summary: the candidate explained the flaky build.");
    }

    // The portal is down at End: the save waits in the outbox, and arrives
    // once when the portal is back, while the program runs on.
    void endWhileThePortalIsDownSavesOnceItIsBack()
    {
        openTheSession(QStringLiteral("Initech"));
        if (QTest::currentTestFailed())
            return;
        askTyped(TypedQuestion);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(answerFinished(), Answered);
        const QList<realtime::TranscriptEntry> interview = longInterview(QStringLiteral("Initech"));
        hearLongInterview(interview);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_e2e.server().stop(), 0);
        QVERIFY(click(named(QStringLiteral("endButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_e2e.outbox().entryList(QDir::Files).size(), 2, Shown);

        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        const QString patch = "PATCH /api/sessions/" + m_savedLaterSession + " 2\\d\\d";
        const QString notes = "POST /api/sessions/" + m_savedLaterSession + "/ai 2\\d\\d";
        QTRY_VERIFY_WITH_TIMEOUT(m_e2e.outbox().isEmpty(QDir::Files), Retried);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_e2e.serverSession(m_token, m_savedLaterSession).value("notes_status").toString(),
            QString("ready"), Answered);
        const QJsonObject saved = m_e2e.serverSession(m_token, m_savedLaterSession);
        QCOMPARE(saved.value("status").toString(), "completed");
        QCOMPARE(saved.value("transcript").toString(), savedForm(interview));
        QCOMPARE(saved.value("ai_suggestions").toArray().size(), 1);
        // Longer than the next retry would wait: nothing is sent twice.
        QTest::qWait(25000);
        QCOMPARE(serverLogLines(patch), 1);
        QCOMPARE(serverLogLines(notes), 1);
    }

    void runSteps()
    {
        const QList<void (E2eLiveHudTest::*)()> steps { &E2eLiveHudTest::signInThroughALink,
            &E2eLiveHudTest::openGlobex, &E2eLiveHudTest::speechIsHeardAndItsQuestionAnswered,
            &E2eLiveHudTest::aTypedQuestionIsAnswered, &E2eLiveHudTest::aScreenReadIsAnswered,
            &E2eLiveHudTest::clickThroughLeavesOnlyItsButton, &E2eLiveHudTest::endSavesTheSession,
            &E2eLiveHudTest::endWhileThePortalIsDownSavesOnceItIsBack };
        for (const auto step : steps) {
            (this->*step)();
            if (QTest::currentTestFailed())
                break;
        }
        QCoreApplication::quit();
    }
    void openGlobex() { openTheSession(QStringLiteral("Globex")); }

private slots:
    void initTestCase()
    {
        if (!TestMicrophone::available())
            QSKIP("needs the microphone and display of scripts/with-test-env.sh");
        QVERIFY(testing::forgetTokenInKeyring());
        // About one word for each quarter second of speech, as the voice speaks.
        m_transcription.wordEveryMs = 250;
        m_e2e.serverArgs = { QStringLiteral("--stt-stream-url"), m_transcription.url().toString() };
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        m_token = m_e2e.signUp(QStringLiteral("grace@example.org"));
        QVERIFY(!m_token.isEmpty());
        // Made before the program starts, so the first list shows both.
        m_savedLaterSession = createSession(QStringLiteral("Initech"));
        m_answeredSession = createSession(QStringLiteral("Globex"));
        QVERIFY(!m_answeredSession.isEmpty() && !m_savedLaterSession.isEmpty());
        addressProgramAt(m_e2e.server());
        qputenv("QT_QUICK_BACKEND", "software");
        // A desktop colour for the transparent window to show.
        xsetroot(QStringLiteral("#4c566a"));
    }

    void aLiveSessionFromSpeechToThePortal()
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        const int status = runDesktopApplication(
            *app, [this](CommandInvoker &) { QTimer::singleShot(0, this, &E2eLiveHudTest::runSteps); });
        QCOMPARE(status, 0);
    }

    void cleanupTestCase()
    {
        xsetroot(QStringLiteral("black"));
        testing::forgetTokenInKeyring();
    }
};

QTEST_MAIN(E2eLiveHudTest)
#include "tst_e2e_livehud.moc"
