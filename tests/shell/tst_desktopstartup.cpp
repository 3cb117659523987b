/*
 * Runs the built desktop program as a separate process and checks it from outside: its window
 * through xwininfo and xprop, its output through pipes, and its exit codes. initTestCase()
 * prepares an environment with directories of its own, startFirst() launches the main instance in
 * it, and cleanup() kills that instance after each test. Further processes started with the same
 * environment then find the first one through its socket and hand over links or actions. What the
 * first instance prints is collected in m_firstOutput, which the tests compare.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The X11 tools find the window by this title, so it has to match the program's window title
// exactly.
const QString hudTitle = QStringLiteral("Lumivale Stealth HUD");

QString desktopProgram()
{
    // The program is expected next to the test binary. applicationDirPath() needs the application
    // object, so this is a function and not a constant like hudTitle.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumivale-desktop");
}

// What an X11 tool says about the HUD window, read from outside the program.
QString inspect(const QString &tool, const QStringList &arguments)
{
    // Only standard output is returned. When no window has the given name, the tool complains on
    // standard error and the result lacks the expected text, so callers can simply poll for it.
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList lines(const QByteArray &output)
{
    // Skipping empty parts drops the piece after the last newline, so one printed line gives a
    // list of one entry.
    return QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The real lumivale-desktop on the test X server: what it prints, the window
// it shows, and one instance per user handing deep links over.
class TestDesktopStartup : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. A skip or failure here keeps the other tests from running.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test X server (scripts/with-test-env.sh)");
        QVERIFY(m_runtimeDir.isValid());
        // A runtime directory of its own, so the instance socket is this test's alone.
        m_environment = QProcessEnvironment::systemEnvironment();
        // PulseAudio clients look for their socket below XDG_RUNTIME_DIR, which is replaced just
        // after this. The address is therefore fixed first from the old value: /run/user/1000
        // gives unix:/run/user/1000/pulse/native.
        if (m_environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            m_environment.insert(QStringLiteral("PULSE_SERVER"),
                QStringLiteral("unix:") + m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"))
                    + QStringLiteral("/pulse/native"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
        // Desktop entries and default handlers are looked up below these two directories, so
        // registering the link scheme in a test stays out of the user's own settings.
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_homeDir.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_homeDir.filePath(QStringLiteral("config")));
        QFile::setPermissions(
            m_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Runs after each test, failed ones included. An instance left over would take the next test's
    // links, and its window would answer to the same title.
    void cleanup()
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            // The wait matters because the same QProcess is started again by the next test, which
            // needs the old process gone.
            m_first.waitForFinished();
        }
    }

    void startsTheHudWindowAfterTheSetupHook()
    {
        // Given a link at start so that the end of this test can check how its token is printed.
        startFirst({ QStringLiteral("lumivale://open?token=first-secret") });

        const QString geometry = inspect(QStringLiteral("xwininfo"), { QStringLiteral("-name"), hudTitle });
        QVERIFY2(geometry.contains(QStringLiteral("Width: 440"))
                && geometry.contains(QStringLiteral("Height: 600")),
            qPrintable(geometry));
        // Centred on the primary 1920x1080 display.
        QVERIFY2(geometry.contains(QStringLiteral("Absolute upper-left X:  740"))
                && geometry.contains(QStringLiteral("Absolute upper-left Y:  240")),
            qPrintable(geometry));
        // A 32-bit depth leaves 8 bits for alpha beside the 24 for colour, which a see-through
        // window needs.
        QVERIFY2(geometry.contains(QStringLiteral("Depth: 32")), "the window has no alpha channel");

        const QString properties = inspect(QStringLiteral("xprop"), { QStringLiteral("-name"), hudTitle });
        for (const char *state : { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY" })
            QVERIFY2(properties.contains(QLatin1String(state)), state);
        // 4294967295 is 0xFFFFFFFF, the value by which the window manager hints say "on all
        // desktops".
        QVERIFY2(properties.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295")),
            qPrintable(properties));
        // It never takes the keyboard by itself, and shows the product's icon.
        QVERIFY2(properties.contains(QStringLiteral("Client accepts input or input focus: False")),
            qPrintable(properties));
        // With input set to False and this protocol absent, the window manager neither gives the
        // window focus nor offers it.
        QVERIFY2(!properties.contains(QStringLiteral("WM_TAKE_FOCUS")), qPrintable(properties));
        QVERIFY2(properties.contains(QStringLiteral("_NET_WM_ICON(CARDINAL)")), "no window icon");
        QVERIFY2(properties.contains(QStringLiteral("WM_CLASS(STRING) = \"lumivale-desktop\"")),
            qPrintable(properties));
        // Motif hints: decorations flag set, no decorations.
        QVERIFY2(properties.contains(QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x1, 0x0")),
            qPrintable(properties));

        // The conversion's failure (X11 cannot hide from capture) is the first line on stderr.
        const QStringList errors = lines(m_first.readAllStandardError());
        // Must come first, since first() on an empty list is not allowed.
        QVERIFY(!errors.isEmpty());
        QVERIFY2(
            errors.first().startsWith(QStringLiteral("[Lumivale] Error applying screen-share invisibility: "))
                && errors.first().size() > 54,
            qPrintable(errors.first()));

        // The whole list is compared, so this must be the only line on standard output, and the
        // token's value must be masked.
        QCOMPARE(lines(m_firstOutput),
            QStringList { QStringLiteral("[Lumivale] Deep links received: lumivale://open?token=***") });

        // A picture of the screen as started, to look at (our capture tool hides only its parent's windows).
        const QString screenshots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots");
        QDir().mkpath(screenshots);
        // execute() gives a negative number when the tool cannot start or crashes, so comparing
        // with 0 covers that as well as an error exit.
        QCOMPARE(
            QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/lumivale-screencap"),
                { screenshots + QStringLiteral("/hud-at-startup.jpg") }),
            0);
    }

    // A second start with a link must pass it to the first instance and end by itself, while the
    // first keeps running.
    void handsDeepLinksToTheRunningInstance()
    {
        startFirst({});
        const QString socket = m_runtimeDir.filePath(QStringLiteral("lumivale-desktop.sock"));
        QVERIFY(QFileInfo(socket).exists());
        // Qt gives owner, user, group and others one hex digit each, so 0x0077 picks out the group
        // and others bits. All of them must be off, which leaves the socket to its owner.
        QCOMPARE(QFileInfo(socket).permissions() & 0x0077, QFileDevice::Permissions());

        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.start(desktopProgram(), { QStringLiteral("lumivale://?token=abc") });
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // Each try appends what has newly arrived, so text read in an earlier try is kept and a
        // message that comes in pieces is still found.
        QTRY_VERIFY((m_firstOutput += m_first.readAllStandardOutput()).contains("Deep links received"));
        QCOMPARE(lines(m_firstOutput),
            QStringList { QStringLiteral("[Lumivale] Deep links received: lumivale://?token=***") });
        // The token must show up neither in what the first instance has printed nor in the
        // second's standard output.
        QVERIFY(!m_firstOutput.contains("abc"));
        QVERIFY(!second.readAll().contains("abc"));
        QCOMPARE(m_first.state(), QProcess::Running);
    }

    void takesOverASocketLeftByACrash()
    {
        startFirst({});
        // kill() gives the program no chance to tidy up, as in a crash, so its socket file stays
        // behind. The check below makes sure of that before the restart.
        m_first.kill();
        m_first.waitForFinished();
        QVERIFY(QFileInfo::exists(m_runtimeDir.filePath(QStringLiteral("lumivale-desktop.sock"))));

        // If the leftover socket were taken for a live instance, the program would try to hand the
        // link over and no window would appear, so startFirst() would time out.
        startFirst({ QStringLiteral("lumivale://open?token=after-crash") });
        QCOMPARE(lines(m_firstOutput),
            QStringList { QStringLiteral("[Lumivale] Deep links received: lumivale://open?token=***") });
    }

    // Covers the whole way of a clicked link: the install script registers the program, xdg-open
    // finds it, and the link must arrive at the instance already running.
    void opensLinksThroughTheDesktopRegistration()
    {
        QProcess install;
        install.setProcessEnvironment(m_environment);
        install.start(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../packaging/install-desktop-entry.sh"),
            { desktopProgram() });
        QVERIFY(install.waitForFinished(30000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        startFirst({});
        QProcess open;
        open.setProcessEnvironment(m_environment);
        // Two parameters show that the ampersand survives the trip and that only the token is
        // masked: session_id=7 is printed as it is.
        open.start(QStringLiteral("xdg-open"),
            { QStringLiteral("lumivale://start-session?token=xyz&session_id=7") });
        QVERIFY(open.waitForFinished(15000));
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_firstOutput += m_first.readAllStandardOutput()).contains("Deep links received"), 15000);
        QCOMPARE(lines(m_firstOutput),
            QStringList { QStringLiteral(
                "[Lumivale] Deep links received: lumivale://start-session?token=***&session_id=7") });
    }

    // `lumivale-desktop --action NAME`, as a desktop's own key binding runs it.
    void handsActionsToTheRunningInstance()
    {
        startFirst({});
        // Runs the program a second time with the given arguments and returns its exit code and
        // standard error, which the checks below take apart.
        const auto action = [this](const QStringList &arguments) {
            QProcess second;
            second.setProcessEnvironment(m_environment);
            second.start(desktopProgram(), arguments);
            second.waitForFinished(10000);
            return std::pair { second.exitCode(), QString::fromLocal8Bit(second.readAllStandardError()) };
        };
        const QString hud = QStringLiteral("-name");
        // "hide" stands last because it takes the window off the screen, which the check after the
        // loop relies on.
        for (const char *name : { "answer", "screenshot", "ask", "clear-answer", "clear-transcript",
                 "previous", "next", "click-through", "bring-to-cursor", "nudge-left", "nudge-right",
                 "nudge-up", "nudge-down", "hide" }) {
            const auto [status, errors] = action({ QStringLiteral("--action"), QLatin1String(name) });
            QVERIFY2(status == 0, qPrintable(errors));
            const QByteArray line = QByteArray("[Lumivale] Action received: ") + name;
            // The search covers all output so far. A name that is the beginning of an earlier one
            // would match at once without its own line having come; no name in this list is.
            QTRY_VERIFY2((m_firstOutput += m_first.readAllStandardOutput()).contains(line), name);
        }
        // The last one hid the window; the same with "=" shows it again.
        QTRY_VERIFY(
            inspect(QStringLiteral("xwininfo"), { hud, hudTitle }).contains(QStringLiteral("IsUnMapped")));
        // Hiding works as a toggle, so a second "hide" must bring the window back. This also
        // covers the spelling with an equals sign.
        QCOMPARE(action({ QStringLiteral("--action=hide") }).first, 0);
        QTRY_VERIFY(
            inspect(QStringLiteral("xwininfo"), { hud, hudTitle }).contains(QStringLiteral("IsViewable")));
        // 14 names from the loop and the one "hide" after it make 15, so no action was lost or
        // delivered twice.
        QTRY_COMPARE((m_firstOutput += m_first.readAllStandardOutput()).count("Action received"), 15);

        // Refused before anything is sent: a name that is not an action, or none.
        const auto [unknown, unknownErrors]
            = action({ QStringLiteral("--action"), QStringLiteral("explode") });
        // Exit code 2 stands for a wrong command line, against 1 below for no running instance.
        // The message must also list the valid names, of which click-through is the sample.
        QCOMPARE(unknown, 2);
        QVERIFY2(unknownErrors.contains(QStringLiteral("unknown action \"explode\""))
                && unknownErrors.contains(QStringLiteral("click-through")),
            qPrintable(unknownErrors));
        QCOMPARE(action({ QStringLiteral("--action") }).first, 2);
        // That nothing arrives cannot be polled for, so the test gives a stray action some time to
        // show up before it counts again.
        QTest::qWait(300);
        m_firstOutput += m_first.readAllStandardOutput();
        QCOMPARE(m_firstOutput.count("Action received"), 15);
        QCOMPARE(m_first.state(), QProcess::Running);

        // With nobody to take it, it says so and fails, and does not become the instance.
        m_first.kill();
        // The dead instance's socket file is still there at this point, so the next call also
        // shows that a leftover socket does not pass for a running instance.
        m_first.waitForFinished();
        const auto [alone, aloneErrors] = action({ QStringLiteral("--action"), QStringLiteral("answer") });
        QCOMPARE(alone, 1);
        QVERIFY2(aloneErrors.contains(QStringLiteral("not running")), qPrintable(aloneErrors));
        // Either no window has the title any more or one is not visible; both show that the action
        // call opened no HUD of its own.
        QVERIFY(inspect(QStringLiteral("xwininfo"), { hud, hudTitle }).isEmpty()
            || !inspect(QStringLiteral("xwininfo"), { hud, hudTitle })
                    .contains(QStringLiteral("IsViewable")));
    }

private:
    // Starts lumivale-desktop and waits until its window is on screen.
    void startFirst(const QStringList &arguments)
    {
        // Output of an earlier run must not satisfy the waits and comparisons of this one.
        m_firstOutput.clear();
        m_first.setProcessEnvironment(m_environment);
        m_first.start(desktopProgram(), arguments);
        QVERIFY(m_first.waitForStarted());
        // Polls xwininfo until the window is mapped, so tests can inspect it as soon as this
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(inspect(QStringLiteral("xwininfo"), { QStringLiteral("-name"), hudTitle })
                                     .contains(QStringLiteral("IsViewable")),
            15000);
        // Links given at start are printed once the interface has loaded.
        if (!arguments.isEmpty()) {
            // Any argument is taken to be a link here. Passing something that prints no "Deep
            // links received" would run into the timeout.
            QTRY_VERIFY_WITH_TIMEOUT(
                (m_firstOutput += m_first.readAllStandardOutput()).contains("Deep links received"), 15000);
        }
    }

    // Holds the instance socket and is shared by all tests, so a socket left by one killed
    // instance is met by the next start. Being declared before m_first, it is removed only after
    // that process object is gone.
    QTemporaryDir m_runtimeDir;
    QTemporaryDir m_homeDir;
    QProcessEnvironment m_environment;
    QProcess m_first;
    // Standard output of m_first since its last start. Reading drains the pipe, so each read has
    // to be appended here or its text is lost.
    QByteArray m_firstOutput;
};

// The test opens no window itself and sees the HUD only through other programs, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestDesktopStartup)
#include "tst_desktopstartup.moc"
