#include "tests/support/FakeAudio.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenServices.h"
#include "ui/permissions/MeetingAudioPicker.h"
#include "ui/sessions/ConnectScreenState.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace lumivale;

Q_DECLARE_METATYPE(lumivale::MicrophoneCheck)

namespace {

QJsonObject permissions(bool microphone, bool screenCapture)
{
    return { { "microphone", microphone }, { "screen_capture", screenCapture } };
}

} // namespace

class ConnectScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenServices> m_services;
    std::shared_ptr<FakeMeetingAudio> m_outputs;
    std::unique_ptr<MeetingAudioPicker> m_picker;
    std::unique_ptr<ConnectScreenState> m_screen;

    PermissionGuideState &guide() { return *m_screen->guide(); }

private slots:
    void init()
    {
        m_services = std::make_unique<ScreenServices>();
        m_outputs = std::make_shared<FakeMeetingAudio>();
        m_outputs->list = { { "speakers", "Built-in Speakers" }, { "headset", "USB Headset" } };
        m_outputs->defaultId = QStringLiteral("headset");
        m_picker = std::make_unique<MeetingAudioPicker>(m_outputs);
        m_screen = std::make_unique<ConnectScreenState>();
        m_screen->setWindowManager(&m_services->windowManager);
        m_screen->setPicker(m_picker.get());
    }
    void cleanup()
    {
        m_screen.reset();
        m_picker.reset();
        m_services.reset();
    }

    void textsFollowTheSessionThePermissionsAndTheCapability()
    {
        QCOMPARE(
            m_screen->targetText(), QStringLiteral("Pre-flight checks verified. Connect to launch HUD."));
        m_screen->setProperty("session", QVariantMap { { "title", "Acme - Dev" }, { "company_name", "" } });
        QCOMPARE(
            m_screen->targetText(), QStringLiteral("Target: Acme - Dev. Ready for live stealth copilot."));

        QCOMPARE(m_screen->microphoneText(), QStringLiteral("Microphone: Auto-verify on connect"));
        m_services->commands.replies.insert(
            "check_system_permissions", CommandReply(permissions(true, true)));
        m_screen->checkPermissions();
        QTRY_COMPARE(m_screen->microphoneText(), QStringLiteral("Microphone: Ready"));

        // No claim of invisibility where the window is not kept out of capture.
        QVERIFY(!m_screen->invisibilityNote().contains("WDA_EXCLUDEFROMCAPTURE"));
        QVERIFY(m_screen->invisibilityNote().contains("cannot hide the HUD from screen sharing"));
        QVERIFY(!m_screen->invisibilityLabel().contains("Invisibility"));
        m_screen->setProperty("captureExcluded", true);
        QCOMPARE(m_screen->invisibilityLabel(), QStringLiteral("Stealth Invisibility Hook"));
        QVERIFY(m_screen->invisibilityNote().contains("(`WDA_EXCLUDEFROMCAPTURE`)"));
    }

    void launch_data()
    {
        QTest::addColumn<bool>("micAllowed");
        QTest::addColumn<bool>("screenAllowed");
        QTest::addColumn<MicrophoneCheck>("probe");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<QString>("picker"); // what the user or the sound server does
        QTest::addColumn<QString>("outcome"); // "connect:<output or none>" or "guide:<type>"

        const auto ready = MicrophoneCheck::Available;
        QTest::newRow("microphone only") << true << true << ready << false << ""
                                         << "connect:none";
        QTest::newRow("probe opens the microphone") << false << true << ready << false << ""
                                                    << "connect:none";
        QTest::newRow("microphone busy") << false << true << MicrophoneCheck::Busy << false << ""
                                         << "guide:mic";
        QTest::newRow("no microphone") << false << true << MicrophoneCheck::NoDevice << true << ""
                                       << "guide:mic";
        QTest::newRow("output picked") << true << true << ready << true << "pick:speakers"
                                       << "connect:speakers";
        QTest::newRow("picker dismissed") << true << false << ready << true << "cancel"
                                          << "connect:none";
        QTest::newRow("no outputs") << true << false << ready << true << "empty"
                                    << "connect:none";
        QTest::newRow("sound server refuses, capture allowed") << true << true << ready << true << "refuse"
                                                               << "connect:none";
        QTest::newRow("sound server refuses, capture not allowed")
            << true << false << ready << true << "refuse"
            << "guide:share_audio";
    }

    void launch()
    {
        QFETCH(bool, micAllowed);
        QFETCH(bool, screenAllowed);
        QFETCH(bool, loopback);
        QFETCH(QString, picker);
        QFETCH(QString, outcome);
        m_services->commands.replies.insert(
            "check_system_permissions", CommandReply(permissions(micAllowed, screenAllowed)));
        QFETCH(MicrophoneCheck, probe);
        m_services->microphone.answer = probe;
        m_screen->setProperty("loopback", loopback);
        if (picker == "empty")
            m_outputs->list.clear();
        if (picker == "refuse")
            m_outputs->error = QStringLiteral("Connection refused");

        QSignalSpy connected(m_screen.get(), &ConnectScreenState::connectRequested);
        LogCapture log;
        m_screen->launch();
        QVERIFY(m_screen->busy());
        QTRY_VERIFY(!m_screen->busy() || m_picker->shown());
        if (picker.startsWith("pick:") || picker == "cancel") {
            QVERIFY(m_picker->shown());
            QVERIFY(m_screen->busy());
            QCOMPARE(
                m_picker->outputs()->index(0, 0).data(ChoiceListModel::LabelRole), QVariant("USB Headset"));
            if (picker == "cancel")
                m_picker->cancel();
            else
                m_picker->choose(picker.mid(5));
        }
        QVERIFY(!m_screen->busy());
        if (outcome.startsWith("guide:")) {
            QCOMPARE(connected.size(), 0);
            QVERIFY(guide().shown());
            QCOMPARE(guide().type(), outcome.mid(6));
            return;
        }
        QVERIFY(!guide().shown());
        QCOMPARE(connected.size(), 1);
        const QVariant audio = connected.first().first();
        QCOMPARE(
            audio.isNull() ? QStringLiteral("none") : audio.toMap().value("id").toString(), outcome.mid(8));
        if (!audio.isNull())
            QCOMPARE(audio.toMap().value("description"), QVariant("Built-in Speakers"));
        if (picker == "cancel" || picker == "refuse")
            QVERIFY(log.mentions("[Lumivale] Meeting audio picker dismissed or cancelled:"));
        if (picker == "empty")
            QVERIFY(
                log.mentions("[Lumivale] No audio track selected in screen picker, continuing with mic."));
    }

    // The check waits on the sound server away from the GUI thread, and gives up in time.
    void aSoundServerThatDoesNotAnswerNeitherFreezesNorHangsTheLaunch()
    {
        m_services->commands.replies.insert(
            "check_system_permissions", CommandReply(permissions(false, true)));
        m_services->microphone.hang();
        m_screen->setProbeDeadline(400);
        QSignalSpy connected(m_screen.get(), &ConnectScreenState::connectRequested);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(20);
        LogCapture log;

        m_screen->launch();
        QVERIFY(m_screen->busy());
        QCOMPARE(m_screen->launchText(), QStringLiteral("Verifying Audio..."));
        QTRY_VERIFY(m_services->microphone.checks > 0);
        QTRY_VERIFY(!m_screen->busy());
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(m_screen->checkError(),
            QStringLiteral("The sound system did not answer within 1 second, so the microphone could "
                           "not be checked. Check that PulseAudio or PipeWire is running, then try again."));
        QVERIFY(log.mentions("[Lumivale] Audio check failed: " + m_screen->checkError()));

        // The guide's re-test waits for it just as long.
        guide().open(QStringLiteral("mic"));
        guide().retest();
        QVERIFY(guide().checking());
        QTRY_VERIFY(!guide().checking());
        QCOMPARE(guide().error(), m_screen->checkError());
        QVERIFY(guide().shown());
        guide().close();

        // Its answer, once it comes, no longer launches anything.
        m_services->microphone.release();
        QTRY_VERIFY(m_services->microphone.idle());
        QTest::qWait(50);
        QCOMPARE(connected.size(), 0);
        QVERIFY(!guide().shown());

        m_screen->launch();
        QCOMPARE(m_screen->checkError(), QString());
        QTRY_COMPARE(connected.size(), 1);
    }

    void guideOutcomesConnectOrStay()
    {
        QSignalSpy connected(m_screen.get(), &ConnectScreenState::connectRequested);
        guide().open(QStringLiteral("share_audio"));
        guide().close();
        QVERIFY(!guide().shown());
        QCOMPARE(connected.size(), 0);

        guide().open(QStringLiteral("share_audio"));
        guide().continueWithMicrophoneOnly();
        QCOMPARE(connected.size(), 1);
        QVERIFY(connected.last().first().isNull());

        guide().open(QStringLiteral("share_audio"));
        guide().retest();
        QVERIFY(guide().checking());
        QCOMPARE(guide().primaryText(), QStringLiteral("Checking..."));
        m_picker->choose(QStringLiteral("headset"));
        QVERIFY(!guide().shown());
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.last().first().toMap().value("id"), QVariant("headset"));
    }

    void firstTab_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("tab");
        QTest::newRow("linux") << "debian linux"
                               << "linux";
        QTest::newRow("macOS") << "macos darwin"
                               << "mac";
        QTest::newRow("iPad user agent") << "Mozilla/5.0 (iPad; CPU OS 17_0)"
                                         << "mac";
        QTest::newRow("windows") << "windows winnt"
                                 << "windows";
        QTest::newRow("android is not the desktop") << "android linux"
                                                    << "windows";
    }

    void firstTab()
    {
        QFETCH(QString, tab);
        QFETCH(QString, platform);
        QCOMPARE(PermissionGuideState::firstTabFor(platform), tab);
        PermissionGuideState state(platform);
        QCOMPARE(state.tab(), tab);
    }

    void guideTextsByTypeAndTab()
    {
        PermissionGuideState state(QStringLiteral("macos"));
        state.open(QStringLiteral("share_audio"));
        QCOMPARE(state.title(), QStringLiteral("Meeting Audio Permission Required"));
        QCOMPARE(state.primaryText(), QStringLiteral("Select Meeting Audio"));
        QCOMPARE(state.steps().value(1),
            QStringLiteral(
                "Select <b>Screen &amp; System Audio Recording</b> and toggle <b>Lumivale Desktop</b> to "
                "<b>ON</b>."));
        QCOMPARE(state.steps().value(2),
            QStringLiteral(
                "When the picker dialog opens, select your meeting window or browser tab and check "
                "<b>&quot;Share audio&quot;</b>."));
        state.open(QStringLiteral("mic"));
        QCOMPARE(state.subtitle(), QStringLiteral("Lumivale needs audio access to transcribe calls"));
        QCOMPARE(state.primaryText(), QStringLiteral("I've Enabled It"));
        state.selectTab(QStringLiteral("windows"));
        QCOMPARE(state.steps().value(1),
            QStringLiteral("Navigate to <b>Privacy &amp; security</b> → <b>Microphone</b>."));
        state.selectTab(QStringLiteral("linux"));
        QVERIFY(state.steps().value(2).contains("<b>Recording</b>"));
        state.selectTab(QStringLiteral("solaris"));
        QCOMPARE(state.tab(), QStringLiteral("linux"));
    }

    void microphoneRetest_data()
    {
        QTest::addColumn<MicrophoneCheck>("check");
        QTest::addColumn<QString>("error");
        QTest::newRow("granted") << MicrophoneCheck::Available << "";
        QTest::newRow("denied")
            << MicrophoneCheck::Denied
            << "Microphone permission is still disabled in your system settings. Please toggle it "
               "on and try again.";
        QTest::newRow("no device")
            << MicrophoneCheck::NoDevice
            << "No microphone was found. Connect one (or enable it in the sound settings) "
               "and try again.";
        QTest::newRow("busy")
            << MicrophoneCheck::Busy
            << "The microphone could not be opened: another program may be holding it. Close it "
               "and try again.";
    }

    void microphoneRetest()
    {
        QFETCH(QString, error);
        QFETCH(MicrophoneCheck, check);
        m_services->microphone.answer = check;
        QSignalSpy granted(&guide(), &PermissionGuideState::granted);
        LogCapture log;
        guide().open(QStringLiteral("mic"));
        guide().retest();
        QTRY_VERIFY(!guide().checking());
        QCOMPARE(guide().error(), error);
        QCOMPARE(granted.size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(guide().shown(), !error.isEmpty());
        QCOMPARE(log.mentions("[Lumivale] Re-testing mic access failed:"), !error.isEmpty());

        if (error.isEmpty())
            return;
        // The error stays between openings, until a tab switch.
        guide().close();
        guide().open(QStringLiteral("mic"));
        QCOMPARE(guide().error(), error);
        guide().selectTab(guide().tab() == "mac" ? QStringLiteral("windows") : QStringLiteral("mac"));
        QCOMPARE(guide().error(), QString());
    }

    void meetingAudioRetestFailures_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("error");
        QTest::newRow("dismissed")
            << "cancel"
            << "Screen & Audio sharing permission was denied or cancelled. Please enable it "
               "in system settings or retry.";
        QTest::newRow("sound server down") << "refuse"
                                           << "Connection refused";
        QTest::newRow("nothing to listen to")
            << "empty"
            << "No sound output was found to listen to. Check that PulseAudio or "
               "PipeWire is running and an output device is present.";
    }

    void meetingAudioRetestFailures()
    {
        QFETCH(QString, error);
        QFETCH(QString, picker);
        if (picker == "empty")
            m_outputs->list.clear();
        if (picker == "refuse")
            m_outputs->error = QStringLiteral("Connection refused");
        QSignalSpy connected(m_screen.get(), &ConnectScreenState::connectRequested);
        LogCapture log;
        guide().open(QStringLiteral("share_audio"));
        guide().retest();
        if (picker == "cancel")
            m_picker->cancel();
        QVERIFY(!guide().checking());
        QCOMPARE(guide().error(), error);
        QVERIFY(guide().shown());
        QCOMPARE(connected.size(), 0);
        QVERIFY(log.mentions("[Lumivale] Re-testing share audio failed:"));
    }

    void settingsButtonsCallThePrivacyCommand()
    {
        guide().open(QStringLiteral("share_audio"));
        guide().openSettingsForType();
        guide().openSettings(QStringLiteral("mic"));
        QCOMPARE(commandNames(m_services->commands),
            (QStringList { "open_privacy_settings", "open_privacy_settings" }));
        QCOMPARE(m_services->commands.calls[0].second.value("settingType"), QJsonValue("screen"));
        QCOMPARE(m_services->commands.calls[1].second.value("settingType"), QJsonValue("mic"));

        // On the Linux tab a missing sound-settings program is said, not only logged.
        guide().selectTab(QStringLiteral("linux"));
        guide().openSettings(QStringLiteral("mic"));
        QVERIFY(guide().error().startsWith("No sound settings program was found."));
        m_services->commands.replies.insert("open_privacy_settings", CommandReply(QJsonValue()));
        guide().selectTab(QStringLiteral("mac"));
        guide().selectTab(QStringLiteral("linux"));
        guide().openSettings(QStringLiteral("mic"));
        QCOMPARE(guide().error(), QString());
    }
};

QTEST_MAIN(ConnectScreenTest)
#include "tst_connectscreen.moc"
