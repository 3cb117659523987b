/*
 * Checks which desktop program OsSystemCommands starts, with which arguments, and what it replies
 * when it refuses or fails. Shell scripts named like the real programs write their arguments to a
 * record file, which the tests read back. The launched program may still be running when the reply
 * arrives, so expected records are polled for and unexpected ones are looked for after a short
 * wait. The permission checks use a fake platform for the reply's form and a separate probe
 * process for the real answers.
 */
#include "services/OsSystemCommands.h"
#include "services/platform/fake/FakeSystemPlatform.h"
#include "tests/support/FakeTools.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using lumivale::CommandReply;
using lumivale::OsSystemCommands;

namespace {

// A stand-in that writes each of its arguments on a line of its own.
QByteArray recorder(const QString &record)
{
    // The quoted "$@" keeps an argument with spaces in one piece, so an address that was split
    // would show up as several lines. Lines are appended, so a second launch would show too. A run
    // without arguments creates no record.
    return QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done")
        .arg(record)
        .toLocal8Bit();
}

// A missing file gives an empty list and not a failure, so callers can poll before the program has
// written anything. Dropping empty parts removes the one after the last line break, but an empty
// argument would vanish as well.
QStringList recordedArguments(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Time given to an unwanted launch to write its record before the test concludes that there was
// none.
constexpr int launchGraceMs = 300;

} // namespace

// Links and settings panes open through the desktop's own programs, here
// stand-ins on PATH that record what they were given.
class TestSystemCommands : public QObject {
    Q_OBJECT

private slots:
    void opensOnlyWebAddressesAsOneArgument_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");

        // The ? and & mean something to a shell, so this address arrives whole only if it is
        // passed as a plain argument.
        QTest::newRow("https with query") << "https://portal.lumivale.test/dashboard?a=1&b=two" << true;
        QTest::newRow("http") << "http://127.0.0.1:8787/demo" << true;
        // The scheme is matched in any case, but the address must be handed on as written,
        // capitals included.
        QTest::newRow("upper-case scheme") << "HTTPS://portal.lumivale.test/" << true;
        // A leading dash would be taken by the launcher as an option, so text like this must be
        // refused before any program starts.
        QTest::newRow("option-like") << "-x" << false;
        QTest::newRow("option before address") << "--help https://portal.lumivale.test" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:someone@lumivale.test" << false;
        // The scheme is allowed here, but an address with no host is still refused.
        QTest::newRow("scheme only") << "https://" << false;
        QTest::newRow("empty") << "" << false;
    }

    void opensOnlyWebAddressesAsOneArgument()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);

        FakeTools tools;
        const QString record = tools.filePath(QStringLiteral("record"));
        tools.add(QStringLiteral("xdg-open"), recorder(record));

        const CommandReply reply = OsSystemCommands().openBrowser(url);
        if (opens) {
            QVERIFY2(reply.ok(), qPrintable(reply.error()));
            // A successful launch answers JSON null.
            QCOMPARE(reply.value(), QJsonValue());
            QTRY_COMPARE(recordedArguments(record), QStringList { url });
        } else {
            QVERIFY(!reply.ok());
            QCOMPARE(
                reply.error(), QStringLiteral("Only http and https addresses can be opened in the browser"));
            // The absence of a record can only be judged after waiting; checked at once, a slow
            // launch would go unnoticed.
            QTest::qWait(launchGraceMs);
            QVERIFY(!QFile::exists(record));
        }
    }

    void answersTheSystemErrorWhenNoLauncherIsInstalled()
    {
        FakeTools emptyPath;
        const CommandReply browser
            = OsSystemCommands().openBrowser(QStringLiteral("https://portal.lumivale.test"));
        QVERIFY(!browser.ok());
        // 2 is the system's error number for a missing file; callers get the same text from both
        // commands.
        QCOMPARE(browser.error(), QStringLiteral("No such file or directory (os error 2)"));
        const CommandReply settings = OsSystemCommands().openPrivacySettings(QStringLiteral("screen"));
        QVERIFY(!settings.ok());
        QCOMPARE(settings.error(), QStringLiteral("No such file or directory (os error 2)"));
    }

    void opensThePaneForTheSettingType_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QVariant>("settingType");
        QTest::addColumn<QString>("expectedProgram");
        QTest::addColumn<QStringList>("expectedArguments");

        // Both programs are present in these rows, so they also show that gnome-control-center
        // comes before pavucontrol.
        const QStringList gnome { QStringLiteral("gnome-control-center"), QStringLiteral("pavucontrol") };
        const QStringList sound { QStringLiteral("sound") };
        QTest::newRow("screen") << gnome << QVariant(QStringLiteral("screen")) << "gnome-control-center"
                                << QStringList { QStringLiteral("privacy") };
        QTest::newRow("mic") << gnome << QVariant(QStringLiteral("mic")) << "gnome-control-center" << sound;
        QTest::newRow("microphone") << gnome << QVariant(QStringLiteral("microphone"))
                                    << "gnome-control-center" << sound;
        // The type is compared with its case: "Screen" is not "screen" and gets the sound pane, as
        // does a missing type.
        QTest::newRow("other case of screen")
            << gnome << QVariant(QStringLiteral("Screen")) << "gnome-control-center" << sound;
        QTest::newRow("no setting type") << gnome << QVariant() << "gnome-control-center" << sound;
        // With gnome-control-center absent the choice falls to pavucontrol, which takes a tab
        // option instead of a pane name.
        QTest::newRow("only pavucontrol")
            << QStringList { QStringLiteral("pavucontrol") } << QVariant(QStringLiteral("mic"))
            << "pavucontrol" << QStringList { QStringLiteral("--tab=4") };
    }

    void opensThePaneForTheSettingType()
    {
        QFETCH(QStringList, installed);
        QFETCH(QVariant, settingType);
        QFETCH(QString, expectedProgram);
        QFETCH(QStringList, expectedArguments);

        FakeTools tools;
        // Each program gets a record of its own, so the test can tell which one was started.
        for (const QString &program : installed)
            tools.add(program, recorder(tools.filePath(program + QStringLiteral(".record"))));

        // An invalid variant stands for no type given, which is different from an empty string.
        const std::optional<QString> type
            = settingType.isValid() ? std::optional<QString>(settingType.toString()) : std::nullopt;
        const CommandReply reply = OsSystemCommands().openPrivacySettings(type);

        QVERIFY2(reply.ok(), qPrintable(reply.error()));
        QTRY_COMPARE(recordedArguments(tools.filePath(expectedProgram + QStringLiteral(".record"))),
            expectedArguments);
        // The right program has already answered; the wait gives a wrongly started second one time
        // to show itself.
        QTest::qWait(launchGraceMs);
        for (const QString &program : installed) {
            if (program != expectedProgram)
                QVERIFY2(
                    !QFile::exists(tools.filePath(program + QStringLiteral(".record"))), qPrintable(program));
        }
    }

    // A refused screen cannot be arranged on X11, which has no capture
    // permission: the reply must still carry each answer separately.
    void answersEachPermissionThePlatformReports_data()
    {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("screenCapture");

        QTest::newRow("both") << true << true;
        QTest::newRow("microphone only") << true << false;
        QTest::newRow("screen only") << false << true;
        QTest::newRow("neither") << false << false;
    }

    void answersEachPermissionThePlatformReports()
    {
        QFETCH(bool, microphone);
        QFETCH(bool, screenCapture);

        auto platform = std::make_unique<lumivale::FakeSystemPlatform>();
        // The order is microphone, then screen capture. It has to be set before the platform is
        // moved into the command object.
        platform->permissions = { microphone, screenCapture };
        const CommandReply reply = OsSystemCommands(std::move(platform)).checkSystemPermissions();

        QVERIFY(reply.ok());
        // Whole objects are compared, so an extra or missing key fails as well as a wrong value.
        // The two mixed rows would reveal swapped answers.
        QCOMPARE(reply.value(),
            QJsonValue(QJsonObject { { QStringLiteral("microphone"), microphone },
                { QStringLiteral("screen_capture"), screenCapture } }));
    }

    // Under the test environment the default source "virtmic" opens and the
    // X server hands out pixels; with no sound server there is no microphone.
    void reportsPermissionsWithOneLogLine_data()
    {
        QTest::addColumn<bool>("soundServerReachable");
        QTest::addColumn<QByteArray>("expectedOutput");

        QTest::newRow("granted")
            << true
            << QByteArray("[Lumivale Permissions] System check: microphone=true, screen_capture=true\n"
                          "{\"microphone\":true,\"screen_capture\":true}\n");
        // Losing the sound server must change the microphone alone; the screen answer stays true.
        QTest::newRow("no sound server")
            << false
            << QByteArray("[Lumivale Permissions] System check: microphone=false, screen_capture=true\n"
                          "{\"microphone\":false,\"screen_capture\":true}\n");
    }

    void reportsPermissionsWithOneLogLine()
    {
        QFETCH(bool, soundServerReachable);
        QFETCH(QByteArray, expectedOutput);
        if (qEnvironmentVariableIsEmpty("LUMIVALE_TEST_MIC_SINK"))
            QSKIP("needs the test audio and display (scripts/with-test-env.sh)");

        // A process of its own lets the sound server be changed without touching this test's
        // environment, and lets its output be captured whole.
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No socket exists at this path, so a sound client cannot connect.
        if (!soundServerReachable)
            environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/pulse"));
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/permissions-probe"));
        QVERIFY(probe.waitForFinished(30000));
        // A refused permission is a valid answer, not an error, so the probe exits with 0 in both
        // rows.
        QCOMPARE(probe.exitCode(), 0);
        // The exact comparison also fixes the order, log line before JSON, and rules out any
        // further output.
        QCOMPARE(probe.readAllStandardOutput(), expectedOutput);
    }
};

QTEST_MAIN(TestSystemCommands)
#include "tst_systemcommands.moc"
