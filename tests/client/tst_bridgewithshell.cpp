#include "tests/support/BridgeOverShell.h"
#include "tests/support/LogCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace lumivale;

// The bridge over the program's own command table and a real window on the
// two-monitor test display: what the screens get back when nothing is faked.
class BridgeWithShellTest : public QObject {
    Q_OBJECT

private:
    QWindow m_window;
    std::unique_ptr<testing::BridgeOverShell> m_shell;
    WindowManager *m_manager = nullptr;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server that scripts/with-test-env.sh starts");
        m_window.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        m_window.resize(440, 600);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_shell = std::make_unique<testing::BridgeOverShell>(m_window);
        m_manager = &m_shell->manager;
    }

    void monitorsAndPlacement()
    {
        const QVariantList monitors = m_manager->getAvailableMonitors();
        QCOMPARE(monitors.size(), 2);
        QCOMPARE(monitors[1].toMap().value("name"), QVariant("DUMMY1"));
        QCOMPARE(monitors[1].toMap().value("x").toInt(), 1920);

        m_manager->moveToMonitor(1);
        QTRY_COMPARE(m_window.screen()->name(), QStringLiteral("DUMMY1"));
        QTRY_VERIFY(m_window.geometry().right() > 3000); // the top-right corner of the second display

        m_manager->resizeWindow(500, 700);
        QTRY_COMPARE(m_window.size(), QSize(500, 700));
    }

    void autoFollowRoundTrip()
    {
        QCOMPARE(m_manager->getAutoFollowScreen(), true);
        m_manager->setAutoFollowScreen(false);
        QCOMPARE(m_manager->getAutoFollowScreen(), false);
    }

    void whatTheShellRefusesEndsInTheFallback()
    {
        LogCapture log;
        // X11 cannot keep a window out of capture: the command says so, the bridge logs it.
        m_manager->enforceScreenshareInvisibility();
        QVERIFY(log.contains(
            QRegularExpression("^warning: \\[Lumivale Desktop\\] Enforce invisibility stub: .+")));
        const QVariantMap permissions = m_manager->checkSystemPermissions();
        QCOMPARE(permissions.value("microphone").typeId(), QMetaType::Bool);
        QCOMPARE(permissions.value("screen_capture").typeId(), QMetaType::Bool);
    }
};

QTEST_MAIN(BridgeWithShellTest)
#include "tst_bridgewithshell.moc"
