// The desktop program in this process, on the test display, on a machine and
// a service that each lack something, read back from its QML tree:
//   - a sound server that takes the connection and never answers: the
//     connect screen keeps painting while it checks, then says why it gave up;
//   - the real lumivale-server started with a language model and no
//     speech-to-text: as soon as the session connects, the transcript panel
//     says that nothing will be transcribed, and nothing says the model is
//     missing.

#include "app/DesktopApplication.h"
#include "tests/e2e/DesktopAgainstServer.h"
#include "tests/support/QuickTree.h"
#include "tests/support/TestMicrophone.h"

#include <QLocalServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumivale;
using namespace lumivale::test;
using namespace lumivale::test::quick_tree;

namespace {

constexpr int Shown = 30000;
const QString NoRecognizer
    = QStringLiteral("This assistant service has no speech recognizer: nothing will be transcribed.");

// A screen that has just appeared may still be sizing the window.
bool clickWhenShown(const std::function<QQuickItem *()> &find)
{
    if (!QTest::qWaitFor([&] { return find() != nullptr; }, Shown))
        return false;
    QTest::qWait(1000);
    return click(find());
}

QQuickItem *sessionCard(const QString &company)
{
    return shown([&](QQuickItem *item) {
        return isA(item, "SessionCard") && item->property("companyName").toString() == company;
    });
}

QQuickItem *launchButton()
{
    return shown([](QQuickItem *item) {
        return item->property("tooltip").toString() == QLatin1String("Check the microphone and open the HUD");
    });
}

QString shownText(const QString &name)
{
    QQuickItem *item = named(name);
    return item ? item->property("text").toString() : QString();
}

} // namespace

class E2eDegradedTest : public QObject {
    Q_OBJECT

    DesktopAgainstServer m_e2e;

    void launchAgainstASilentSoundServer()
    {
        QVERIFY(clickWhenShown([] { return sessionCard(QStringLiteral("Hooli")); }));
        QTemporaryDir dir;
        QLocalServer silent; // listens, never accepts: the kernel takes the connection
        QVERIFY(silent.listen(dir.filePath(QStringLiteral("native"))));
        qputenv("PULSE_SERVER", "unix:" + silent.fullServerName().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });

        QVERIFY(clickWhenShown(&launchButton));
        QTRY_VERIFY(shown([](QQuickItem *item) {
            return item->property("busyText").toString() == QLatin1String("Verifying Audio...")
                && item->property("busy").toBool();
        }));
        // The spinner turns: frames keep coming while the check waits.
        int frames = 0;
        const QMetaObject::Connection counting
            = connect(window(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        QTest::qWait(1000);
        disconnect(counting);
        QVERIFY2(frames >= 5, qPrintable(QString::number(frames)));
        QTRY_VERIFY_WITH_TIMEOUT(shown([](QQuickItem *item) {
            return item->property("text").toString().startsWith(
                QLatin1String("The sound system did not answer within 5 seconds"));
        }),
            Shown);
        QVERIFY(launchButton());
    }

    void openTheSessionAndReadThePanel()
    {
        QVERIFY(clickWhenShown(&launchButton));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(QStringLiteral("connectionText")), QStringLiteral("Connected"), Shown);
        // The service says so on the socket before anything is spoken or asked.
        QTRY_COMPARE_WITH_TIMEOUT(shownText(QStringLiteral("serviceNoticeText")), NoRecognizer, Shown);
        QVERIFY(named(QStringLiteral("serviceNotice")));
        QCOMPARE(named(QStringLiteral("transcriptEmpty")), nullptr);
    }

    void runSteps()
    {
        launchAgainstASilentSoundServer();
        openTheSessionAndReadThePanel();
        QCoreApplication::quit();
    }

private slots:
    void initTestCase()
    {
        if (!TestMicrophone::available())
            QSKIP("needs the microphone and display of scripts/with-test-env.sh");
        QVERIFY(testing::forgetTokenInKeyring());
        QVERIFY2(m_e2e.startServer(), qPrintable(m_e2e.server().why()));
        QTRY_VERIFY2(m_e2e.server().output().contains("No speech-to-text service is configured"),
            m_e2e.server().output().constData());
        const QString token = m_e2e.signUp(QStringLiteral("ada@example.org"));
        QVERIFY(!token.isEmpty());
        const HttpResponse created = m_e2e.serverApi("POST", "/api/sessions", token,
            { { "session_type", "interview" }, { "company_name", "Hooli" }, { "role", "Build Engineer" },
                { "job_description", "Keep the pipeline green." } });
        QCOMPARE(created.status, 201);
        QVERIFY(testing::storeTokenInKeyring(token));
        addressProgramAt(m_e2e.server());
        qputenv("QT_QUICK_BACKEND", "software");
    }

    void theProgramSaysWhatIsMissing()
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        const int status = runDesktopApplication(
            *app, [this](CommandInvoker &) { QTimer::singleShot(0, this, &E2eDegradedTest::runSteps); });
        QCOMPARE(status, 0);
    }

    void cleanupTestCase() { testing::forgetTokenInKeyring(); }
};

QTEST_MAIN(E2eDegradedTest)
#include "tst_e2e_degraded.moc"
