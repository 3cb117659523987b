#include "tests/wayland/MutterRemoteInput.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString hudTitle = QStringLiteral("Lumivale Stealth HUD");
// Where the HUD's 440x600 window goes on the first 1920x1080 monitor.
constexpr QRect hudFrame(740, 240, 440, 600);
// A point of the sign-in screen that is drawn but does nothing when clicked.
constexpr QPoint hudInertPoint(960, 790);
// A point of the meeting window outside the HUD.
constexpr QPoint meetingOnly(200, 900);

QString binary(const QString &name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

QString run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A child process whose standard output (and error) the test reads as it comes.
struct Child {
    QProcess process;
    QByteArray out;
    QByteArray err;

    bool saw(const QByteArray &text, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
            if (out.contains(text) || err.contains(text))
                return true;
            process.waitForReadyRead(50);
        }
        return false;
    }
    // Forgets what was read so far, so that the next saw() sees only what comes after.
    void forget()
    {
        process.readAllStandardOutput();
        out.clear();
    }
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    ~Child() { stop(); }
};

} // namespace

// The HUD on a GNOME Wayland session (scripts/with-test-env.sh --wayland):
// started as a user would, next to a native Wayland "meeting" window, and
// driven with the compositor's own pointer and keys.
class TestWaylandHud : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_session;
    std::unique_ptr<MutterRemoteInput> m_input;
    Child m_meeting;
    Child m_hud;

    QProcessEnvironment hudEnvironment() const
    {
        QProcessEnvironment environment = m_session;
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        return environment;
    }

    void startStandIn(Child &standIn)
    {
        QProcessEnvironment environment = m_session;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        standIn.process.setProcessEnvironment(environment);
        standIn.process.start(binary(QStringLiteral("overlay-standin")), {});
        QVERIFY2(standIn.saw("ready"), standIn.err);
        QTest::qWait(300);
    }

    QString hudGeometry() const
    {
        return run(QStringLiteral("xwininfo"), { QStringLiteral("-name"), hudTitle });
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the Wayland test session (scripts/with-test-env.sh --wayland)");
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop")));
        QVERIFY(m_home.isValid());
        m_session = QProcessEnvironment::systemEnvironment();

        QProcessEnvironment meeting = m_session;
        meeting.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_meeting.process.setProcessEnvironment(meeting);
        m_meeting.process.start(binary(QStringLiteral("meeting-window")), {});
        QVERIFY2(m_meeting.saw("shown 1920x1080"), m_meeting.out + m_meeting.err);
        QVERIFY2(m_meeting.out.contains("platform wayland"), m_meeting.out);

        m_input = std::make_unique<MutterRemoteInput>(
            QList<MutterRemoteInput::Monitor> { { QStringLiteral("Meta-0"), QRect(0, 0, 1920, 1080) },
                { QStringLiteral("Meta-1"), QRect(1920, 0, 1920, 1080) } });
        QVERIFY2(m_input->isValid(), qPrintable(m_input->error()));
        // The meeting has the keyboard, as it would in a call.
        // The compositor drops what comes before its screen-cast streams are
        // running, which the bus does not tell: the first click may be lost.
        bool pressed = false;
        for (int attempt = 0; attempt < 10 && !pressed; ++attempt) {
            QVERIFY2(m_input->click(meetingOnly), qPrintable(m_input->error()));
            pressed = m_meeting.saw("press 200 900", 500);
        }
        QVERIFY2(pressed, m_meeting.out);
        bool typed = false;
        for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
            QVERIFY(m_input->key(MutterRemoteInput::keyA));
            typed = m_meeting.saw("key a", 500);
        }
        QVERIFY2(typed, m_meeting.out);
    }

    void startsThroughXWaylandPlacedAndAbove()
    {
        m_meeting.forget();
        m_hud.process.setProcessEnvironment(hudEnvironment());
        m_hud.process.start(binary(QStringLiteral("lumivale-desktop")), {});
        QVERIFY2(m_hud.saw("runs through XWayland"), m_hud.err);

        QTRY_VERIFY_WITH_TIMEOUT(hudGeometry().contains(QStringLiteral("Map State: IsViewable")), 15000);
        const QString geometry = hudGeometry();
        QVERIFY2(geometry.contains(QStringLiteral("Absolute upper-left X:  %1").arg(hudFrame.x()))
                && geometry.contains(QStringLiteral("Absolute upper-left Y:  %1").arg(hudFrame.y()))
                && geometry.contains(QStringLiteral("Width: %1").arg(hudFrame.width()))
                && geometry.contains(QStringLiteral("Height: %1").arg(hudFrame.height())),
            qPrintable(geometry));
        const QString properties = run(QStringLiteral("xprop"), { QStringLiteral("-name"), hudTitle });
        for (const char *state :
            { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR" })
            QVERIFY2(properties.contains(QLatin1String(state)), state);

        // Mapped is not yet shown: the compositor shows the window from its first frame.
        QTest::qWait(1500);
        // Above the meeting: a click on the HUD does not reach it.
        QVERIFY(m_input->click(hudInertPoint));
        QVERIFY2(!m_meeting.saw("press", 1000), m_meeting.out);
    }

    void meetingKeepsTheKeyboard()
    {
        // The HUD appeared and was just clicked: typing still goes to the meeting.
        m_meeting.forget();
        QVERIFY(m_input->key(MutterRemoteInput::keyA));
        QVERIFY2(m_meeting.saw("key a"), m_meeting.out);
        QVERIFY2(!m_meeting.out.contains("focus out"), m_meeting.out);
    }

    void staysAboveTheMeetingAfterItIsRaised()
    {
        // A click on the meeting raises and activates it.
        m_meeting.forget();
        QVERIFY(m_input->click(meetingOnly));
        QVERIFY2(m_meeting.saw("press 200 900"), m_meeting.out);
        m_meeting.process.write("raise\n");
        QTest::qWait(300);
        m_meeting.forget();
        QVERIFY(m_input->click(hudInertPoint));
        QVERIFY2(!m_meeting.saw("press", 1000), m_meeting.out);
        QVERIFY(m_input->key(MutterRemoteInput::keyA));
        QVERIFY2(m_meeting.saw("key a"), m_meeting.out);
        m_hud.stop();
    }

    void clickThroughUnderXWayland()
    {
        Child standIn;
        startStandIn(standIn);
        standIn.process.write("click-through\n");
        QVERIFY(standIn.saw("click-through on"));
        QTest::qWait(200);

        const QPoint transparent = hudFrame.topLeft() + QPoint(300, 400);
        const QPoint button = hudFrame.topLeft() + QPoint(80, 44);
        for (int round = 0; round < 2; ++round) {
            // The HUD does not take the click.
            standIn.forget();
            m_meeting.forget();
            QVERIFY(m_input->click(transparent));
            QVERIFY2(!standIn.saw("press", 500), standIn.out);
            // Whether the meeting beneath gets it is up to mutter 43: it hands
            // the click to XWayland all the same, which gives it to the X window
            // beneath in its own stacking (mutter's full-screen guard window)
            // in some sequences and to the native window in others. Not
            // asserted; the guide says so.
            // The button takes its click though the pointer came to it from
            // a window XWayland never saw it over.
            m_input->moveTo(meetingOnly);
            QVERIFY(m_input->click(button));
            QVERIFY2(standIn.saw("press 80 44"), standIn.out + standIn.err);
        }
    }

    void followsOnlyAPointerXWaylandSees()
    {
        // An X11 window on the second monitor, over which XWayland sees the pointer.
        Child notes;
        notes.process.setProcessEnvironment(m_session);
        notes.process.start(QStringLiteral("xmessage"),
            { QStringLiteral("-geometry"), QStringLiteral("400x300+2200+200"), QStringLiteral("X11 notes") });
        QTRY_VERIFY_WITH_TIMEOUT(
            run(QStringLiteral("xwininfo"), { QStringLiteral("-name"), QStringLiteral("xmessage") })
                .contains(QStringLiteral("IsViewable")),
            10000);
        const QString where
            = run(QStringLiteral("xwininfo"), { QStringLiteral("-name"), QStringLiteral("xmessage") });
        const QRegularExpression corner(
            QStringLiteral("Absolute upper-left X:\\s+(\\d+)\\s+Absolute upper-left Y:\\s+(\\d+)"));
        const QRegularExpressionMatch at = corner.match(where);
        QVERIFY2(at.hasMatch() && at.captured(1).toInt() >= 1920, qPrintable(where));
        const QPoint overNotes(at.captured(1).toInt() + 100, at.captured(2).toInt() + 100);

        Child standIn;
        startStandIn(standIn);
        const auto standInX = [] {
            const QString geometry = run(
                QStringLiteral("xwininfo"), { QStringLiteral("-name"), QStringLiteral("Overlay stand-in") });
            const QRegularExpressionMatch x
                = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(\\d+)")).match(geometry);
            return x.hasMatch() ? x.captured(1).toInt() : -1;
        };
        QCOMPARE(standInX(), hudFrame.x());

        // Over the X11 window the HUD follows the pointer to the second monitor.
        QVERIFY(m_input->moveTo(overNotes));
        QTRY_COMPARE_WITH_TIMEOUT(standInX(), 1920 + hudFrame.x(), 5000);
        // Sent back to the first monitor (the keyboard's screen cycling)
        // while the pointer rests on the native meeting there: XWayland's last
        // reading still says "second monitor", and the HUD must not go back.
        QVERIFY(m_input->moveTo(meetingOnly));
        standIn.forget();
        standIn.process.write("cycle\n");
        QVERIFY(standIn.saw("Moved to"));
        QTRY_COMPARE_WITH_TIMEOUT(standInX(), hudFrame.x(), 3000);
        QTest::qWait(1500);
        QCOMPARE(standInX(), hudFrame.x());
    }

    void withoutXWaylandExplainsAndExits()
    {
        Child hud;
        QProcessEnvironment environment = hudEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("XAUTHORITY"));
        hud.process.setProcessEnvironment(environment);
        m_meeting.forget();
        hud.process.start(binary(QStringLiteral("lumivale-desktop")), {});
        QVERIFY2(hud.saw("Install XWayland"), hud.err);
        QVERIFY(hud.err.contains("log in to an X11 session"));
        // Its screen comes up and takes the keyboard; Escape closes it.
        QVERIFY2(m_meeting.saw("focus out"), m_meeting.out);
        QVERIFY(hud.process.state() == QProcess::Running);
        QVERIFY(m_input->key(MutterRemoteInput::keyEscape));
        QVERIFY(hud.process.waitForFinished(5000));
        QCOMPARE(hud.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(hud.process.exitCode(), 1);
    }

    void cleanupTestCase()
    {
        m_hud.stop();
        m_meeting.stop();
    }
};

QTEST_GUILESS_MAIN(TestWaylandHud)
#include "tst_waylandhud.moc"
