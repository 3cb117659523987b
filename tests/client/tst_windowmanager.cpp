/*
 * Checks how WindowManager turns command replies into results, and what it does when a command
 * fails. ScriptedCommands answers from a table of replies and records the calls; a command without
 * an entry fails as "not found", which is how the tests reach the fallbacks. Most tests share one
 * manager and one window, so init empties the table and the record and restores the window size
 * before each test. Where a fallback has no visible result, the captured log lines are the
 * evidence.
 */
#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "overlay/platform/fake/FakeKeyboardFocus.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedCommands.h"

#include <QJsonArray>
#include <QTest>
#include <QWindow>

using namespace lumivale;

namespace {

class ScriptedMicrophone : public MicrophoneProbe {
public:
    // Set by a test before it asks the manager, so the outcome does not depend on the machine's
    // real microphone.
    MicrophoneCheck result = MicrophoneCheck::Available;
    MicrophoneCheck check() override { return result; }
};

// Called without a value it is a success that carries null. That differs from having no entry in
// the reply table, which is a failure.
CommandReply ok(const QJsonValue &value = QJsonValue())
{
    return CommandReply(value);
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private:
    // Declaration order matters: the facility takes the window and keyboard, the desktop takes the
    // facility and opener, and the manager takes the commands, desktop and microphone declared
    // before it.
    ScriptedCommands m_commands;
    QWindow m_window;
    FakeKeyboardFocus m_keyboard;
    WindowFacility m_facility { &m_window, m_keyboard };
    UrlOpener m_urlOpener;
    ShellDesktopFacilities m_desktop { m_facility, m_urlOpener };
    // Asks the real system. Tests that need a certain outcome build their own manager around a
    // ScriptedMicrophone.
    SystemMicrophoneProbe m_microphone;
    WindowManager m_manager { m_commands, m_desktop, m_microphone };

private slots:
    void init()
    {
        m_commands.replies.clear();
        m_commands.calls.clear();
        // The resize test leaves the window at 500 x 700 and also relies on starting from 440 x
        // 600.
        m_window.resize(440, 600);
    }

    void namesWhyTheMicrophoneFails_data()
    {
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("permitted");
        // An empty failure text stands for a working microphone.
        QTest::newRow("available") << int(MicrophoneCheck::Available) << "" << true;
        QTest::newRow("denied") << int(MicrophoneCheck::Denied) << "denied" << false;
        QTest::newRow("no device") << int(MicrophoneCheck::NoDevice) << "no-device" << false;
        QTest::newRow("busy") << int(MicrophoneCheck::Busy) << "busy" << false;
    }
    void namesWhyTheMicrophoneFails()
    {
        QFETCH(int, check);
        QFETCH(QString, failure);
        QFETCH(bool, permitted);
        ScriptedMicrophone microphone;
        microphone.result = MicrophoneCheck(check);
        WindowManager manager(m_commands, m_desktop, microphone);
        QCOMPARE(manager.microphoneFailure(), failure);
        LogCapture log;
        // The reply table is empty here, so the permission command fails and the answer has to
        // come from the scripted microphone.
        QCOMPARE(manager.checkSystemPermissions().value(QStringLiteral("microphone")).toBool(), permitted);
    }

    void canExcludeFromCaptureOnlyWhenTold()
    {
        QVERIFY(!m_manager.canExcludeFromCapture());
        ScriptedMicrophone microphone;
        // Only the last constructor argument differs from the manager above, which was built
        // without it and so reports false.
        QVERIFY(WindowManager(m_commands, m_desktop, microphone, true).canExcludeFromCapture());
    }

    void emptyCommandTableGivesTheFallbacks()
    {
        LogCapture log;
        QCOMPARE(m_manager.getAvailableMonitors(), QVariantList { WindowManager::fallbackMonitor() });
        QCOMPARE(m_manager.cycleScreen(), QStringLiteral("Switched screen"));
        QCOMPARE(m_manager.moveToCursorScreen(), QStringLiteral("Moved to active screen"));
        QCOMPARE(m_manager.getAutoFollowScreen(), true);
        QVERIFY(m_manager.captureScreen().isNull());
        // These two calls return nothing, so their fallback shows only in the count of log lines
        // below.
        m_manager.setAutoFollowScreen(false);
        m_manager.closeAppWindow();

        QCOMPARE(WindowManager::fallbackMonitor(),
            (QVariantMap { { "name", "Main Display (Screen 1)" }, { "x", 0 }, { "y", 0 }, { "width", 1920 },
                { "height", 1080 }, { "scale_factor", 2 }, { "is_current", true } }));
        QVERIFY(log.contains(QRegularExpression(
            "^warning: \\[WindowManager\\] invoke\\('get_available_monitors'\\) error / dev fallback: "
            "command get_available_monitors not found$")));
        // One line for each of the seven manager calls above: five that return a value and two
        // that do not. The static fallbackMonitor() invokes no command and adds none.
        QCOMPARE(log.all().filter("dev fallback").size(), 7);
    }

    void permissionsProbeTheMicrophoneWhenTheCommandCannotSay_data()
    {
        QTest::addColumn<bool>("commandKnown");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QVariantMap>("expected"); // empty: the probe's answer

        QTest::newRow("no command") << false << QJsonValue() << QVariantMap();
        // The command succeeds but says nothing, which has to end the same way as a missing
        // command.
        QTest::newRow("null result") << true << QJsonValue() << QVariantMap();
        // "yes" is a string, so the whole reply is dropped and not just that field: screen_capture
        // is expected to be true although the reply said false.
        QTest::newRow("microphone not a boolean")
            << true << QJsonValue(QJsonObject { { "microphone", "yes" }, { "screen_capture", false } })
            << QVariantMap();
        // A real false has to be kept; asking the probe here would turn it into true.
        QTest::newRow("usable answer kept as it is")
            << true << QJsonValue(QJsonObject { { "microphone", false }, { "screen_capture", false } })
            << QVariantMap { { "microphone", false }, { "screen_capture", false } };
    }

    void permissionsProbeTheMicrophoneWhenTheCommandCannotSay()
    {
        QFETCH(bool, commandKnown);
        QFETCH(QJsonValue, reply);
        QFETCH(QVariantMap, expected);
        if (expected.isEmpty()) {
            // The shared manager uses the real microphone probe, so these rows pass only where a
            // working microphone is provided.
            if (qEnvironmentVariableIsEmpty("LUMIVALE_TEST_MIC_FIFO"))
                QSKIP("needs the microphone that scripts/with-test-env.sh provides");
            expected = { { "microphone", true }, { "screen_capture", true } };
        }
        // Without an entry the command fails as not found, which is the "no command" row.
        if (commandKnown)
            m_commands.replies.insert("check_system_permissions", ok(reply));
        QCOMPARE(m_manager.checkSystemPermissions(), expected);
    }

    void resultsOfWorkingCommandsPassThrough_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QVariant>("expected");

        const QJsonObject monitor { { "name", "DUMMY1" }, { "x", 1920 }, { "y", 0 }, { "width", 1920 },
            { "height", 1080 }, { "scale_factor", 1 }, { "is_current", false } };
        // The fallback for this command is true, so a false result proves that the reply was used.
        QTest::newRow("auto-follow off") << "get_auto_follow_screen" << QJsonValue(false) << QVariant(false);
        QTest::newRow("monitors") << "get_available_monitors" << QJsonValue(QJsonArray { monitor })
                                  << QVariant(QVariantList { monitor.toVariantMap() });
        // An empty list counts as no answer, so the caller still gets one monitor to work with.
        QTest::newRow("no monitors listed") << "get_available_monitors" << QJsonValue(QJsonArray())
                                            << QVariant(QVariantList { WindowManager::fallbackMonitor() });
        QTest::newRow("cycle text") << "cycle_screen" << QJsonValue("Single monitor detected")
                                    << QVariant("Single monitor detected");
        // A successful reply with empty text is also replaced by the fallback text.
        QTest::newRow("cycle empty text") << "cycle_screen" << QJsonValue("") << QVariant("Switched screen");
        QTest::newRow("cursor screen")
            << "move_to_cursor_screen" << QJsonValue("Moved to DUMMY1") << QVariant("Moved to DUMMY1");
        QTest::newRow("screenshot") << "capture_screen" << QJsonValue("/9j/4AAQ") << QVariant("/9j/4AAQ");
    }

    void resultsOfWorkingCommandsPassThrough()
    {
        QFETCH(QString, command);
        QFETCH(QJsonValue, reply);
        QFETCH(QVariant, expected);
        m_commands.replies.insert(command, ok(reply));
        // Maps each command name to the method that wraps it, with the differing return types
        // brought to QVariant for one comparison. A new data row needs its command here: an
        // unknown name yields an empty std::function, and calling that throws.
        const QHash<QString, std::function<QVariant()>> wrappers {
            { "get_auto_follow_screen", [&] { return QVariant(m_manager.getAutoFollowScreen()); } },
            { "get_available_monitors", [&] { return QVariant(m_manager.getAvailableMonitors()); } },
            { "cycle_screen", [&] { return QVariant(m_manager.cycleScreen()); } },
            { "move_to_cursor_screen", [&] { return QVariant(m_manager.moveToCursorScreen()); } },
            { "capture_screen", [&] { return m_manager.captureScreen(); } },
        };
        QCOMPARE(wrappers.value(command)(), expected);
    }

    void argumentsGoOutUnderTheirExactKeys()
    {
        // No replies are set, so these commands fail, but their calls are recorded all the same.
        // The position is left out to show that "top-right" is sent by default.
        m_manager.moveToMonitor(1);
        // Without rectangles the "rects" key is still sent, holding an empty array.
        m_manager.setSelectiveClickThrough(false);
        m_manager.setSelectiveClickThrough(
            true, { QVariantMap { { "x", 1.5 }, { "y", 2 }, { "width", 30 }, { "height", 40 } } });
        // Called without an argument, it asks for the microphone pane.
        m_manager.openPrivacySettings();
        m_manager.openPrivacyPane("screen");

        const QList<QPair<QString, QJsonObject>> expected {
            { "move_to_monitor", { { "monitorIndex", 1 }, { "position", "top-right" } } },
            { "set_selective_click_through", { { "enabled", false }, { "rects", QJsonArray() } } },
            { "set_selective_click_through",
                { { "enabled", true },
                    { "rects",
                        QJsonArray { QJsonObject {
                            { "x", 1.5 }, { "y", 2 }, { "width", 30 }, { "height", 40 } } } } } },
            { "open_privacy_settings", { { "settingType", "microphone" } } },
            { "open_privacy_settings", { { "settingType", "screen" } } },
        };
        // Compares the full record, so an extra call or a changed order fails as well as a wrong
        // key.
        QCOMPARE(m_commands.calls, expected);
    }

    void resizeFallsBackToTheWindowOnlyWhenTheCommandFails()
    {
        m_commands.replies.insert("resize_app_window", ok());
        m_manager.resizeWindow(500, 700);
        // The command answered, so the manager must leave the window alone: it keeps the size set
        // by init.
        QCOMPARE(m_window.size(), QSize(440, 600));

        m_commands.replies.clear();
        LogCapture log;
        // With the table empty the command fails, and the manager resizes the window itself.
        m_manager.resizeWindow(500, 700);
        QCOMPARE(m_window.size(), QSize(500, 700));
        // A fallback that works is not reported as an error.
        QVERIFY(!log.mentions("resizeWindow fallback / error"));
    }

    void dragFallbackFailureIsLogged()
    {
        // An offscreen window cannot be dragged by the window system.
        LogCapture log;
        m_manager.startDragging();
        QVERIFY(log.contains(
            QRegularExpression("^warning: \\[WindowManager\\] startDragging fallback / error: .+")));
        m_commands.replies.insert("start_dragging_window", ok());
        m_manager.startDragging();
        // Still the one line from the first attempt: once the command answers, the window system
        // is not asked to drag.
        QCOMPARE(log.all().filter("startDragging fallback").size(), 1);
    }

    void unwrappedCommandsLogTheirOutcome_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("line");
        // The logged line is the manager's own wording, not the text of the command's reply.
        QTest::newRow("enforced")
            << true << "^info: \\[Lumivale Desktop\\] Enforced OS screen-share invisibility\\.$";
        QTest::newRow("refused") << false
                                 << "^warning: \\[Lumivale Desktop\\] Enforce invisibility stub: command "
                                    "enforce_screenshare_invisibility not found$";
    }

    void unwrappedCommandsLogTheirOutcome()
    {
        QFETCH(bool, succeeds);
        QFETCH(QString, line);
        if (succeeds)
            m_commands.replies.insert(
                "enforce_screenshare_invisibility", ok("Screen-share invisibility enforced successfully"));
        LogCapture log;
        m_manager.enforceScreenshareInvisibility();
        // On a mismatch the captured lines are printed, so the failure shows what was logged
        // instead.
        QVERIFY2(log.contains(QRegularExpression(line)), qPrintable(log.all().join('\n')));
    }

    void openingAPageWalksThroughItsSteps()
    {
        LogCapture log;
        // Not a web address: every step refuses it, so nothing is launched here.
        m_manager.openExternalUrl("file:///etc/passwd");
        // The steps run in order: the open_browser command, then the shell's opener, then
        // window.open. This warning and the next show the first two steps failing and handing on.
        QVERIFY(log.contains(QRegularExpression("^warning: \\[Lumivale\\] invoke open_browser failed, trying "
                                                "shell plugin: command open_browser not found$")));
        QVERIFY(log.contains(
            QRegularExpression("^warning: \\[Lumivale\\] shell open failed, trying window.open: .+")));

        m_commands.replies.insert("open_browser", ok());
        m_manager.openExternalUrl("https://portal.example/dashboard");
        QCOMPARE(m_commands.calls.last(),
            (QPair<QString, QJsonObject> {
                "open_browser", { { "url", "https://portal.example/dashboard" } } }));
        // The count stays at one, from the first address: the second was taken by the command, so
        // no later step was needed.
        QCOMPARE(log.all().filter("open_browser failed").size(), 1);

        // Makes the commands unknown again, so that opening the privacy pane has to take its
        // fallback.
        m_commands.replies.clear();
        m_manager.openPrivacyPane("mic");
        QVERIFY(log.contains(QRegularExpression("^warning: \\[Lumivale\\] open_privacy_settings invoke "
                                                "fallback: command open_privacy_settings not found$")));
    }
};

// The tests create a QWindow, which needs a GUI application object and not just a core one.
QTEST_MAIN(WindowManagerTest)
#include "tst_windowmanager.moc"
