#include "client/QmlSingletonInstance.h"
#include "tests/support/BridgeOverShell.h"
#include "tests/support/X11Probe.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace lumivale;
using namespace lumivale::testing;

// The HUD under a real window manager (openbox, focus following the mouse,
// with a compositor) next to the window the user types in, built the way the
// program builds it, through the bridge the screens use. Whatever happens to
// the HUD, the words the user types keep arriving in the other window, until
// the user clicks into one of the HUD's text fields.
class KeyboardFocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void appearingTakesNoKeyboard();
    void hoveringTakesNoKeyboard();
    void clickingTakesNoKeyboard_data();
    void clickingTakesNoKeyboard();
    void movingAndResizingTakeNoKeyboard();
    void aTextFieldTakesTheKeyboardAndEscapeGivesItBack();
    void aClickOutsideTheTextFieldLeavesTheKeyboardThere();
    void cleanupTestCase();

private:
    // Types a word and expects it in the meeting's window, not in the HUD.
    void expectTypingReachesTheMeeting(const QString &word);
    QString meetingText();
    QPoint onHud(int x, int y) const;
    // Clicks into the text field and waits for the HUD to have the keyboard.
    void clickIntoTheTextField();

    QProcess m_meeting;
    QString m_meetingWindow;
    QString m_meetingOutput;

    QQuickView m_hud;
    std::unique_ptr<BridgeOverShell> m_shell;
    WindowManager *m_manager = nullptr;
};

void KeyboardFocusTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(x11::windowManagerName() == QStringLiteral("Openbox"),
        "needs openbox: run with-test-env.sh --window-manager");

    m_meeting.start(QStringLiteral(TYPING_TARGET), {});
    QVERIFY(m_meeting.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(meetingText().contains(QLatin1Char('\n')), 20000);
    m_meetingWindow = m_meetingOutput.section(QLatin1Char(' '), 1).trimmed();
    m_meetingOutput.clear();
    x11::movePointer({ 300, 250 });
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meetingWindow, 10000);

    // Built as the program builds it: the platform before the first show.
    m_hud.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_hud.setColor(Qt::transparent);
    m_hud.setResizeMode(QQuickView::SizeRootObjectToView);
    m_hud.resize(440, 600);
    m_shell = std::make_unique<BridgeOverShell>(m_hud);
    m_manager = &m_shell->manager;
    // The page reaches the bridge as every screen does, as the Lumivale.Client singleton.
    QmlSingletonInstance<WindowManager>::set(m_manager);
    m_hud.setSource(QUrl::fromLocalFile(QStringLiteral(KEYBOARD_TEST_PAGE)));
    QCOMPARE(m_hud.status(), QQuickView::Ready);
}

void KeyboardFocusTest::cleanupTestCase()
{
    QmlSingletonInstance<WindowManager>::set(nullptr);
    m_meeting.kill();
    m_meeting.waitForFinished();
}

QString KeyboardFocusTest::meetingText()
{
    m_meetingOutput += QString::fromUtf8(m_meeting.readAllStandardOutput());
    return m_meetingOutput;
}

QPoint KeyboardFocusTest::onHud(int x, int y) const
{
    return x11::geometryOf(m_hud).topLeft() + QPoint(x, y);
}

void KeyboardFocusTest::clickIntoTheTextField()
{
    x11::movePointer(onHud(200, 520));
    QTest::qWait(200);
    x11::click();
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), x11::windowId(m_hud), 10000);
}

void KeyboardFocusTest::expectTypingReachesTheMeeting(const QString &word)
{
    QCOMPARE(x11::focusedWindow(), m_meetingWindow);
    x11::type(word);
    QTRY_VERIFY_WITH_TIMEOUT(meetingText().endsWith(word), 10000);
    QCOMPARE(m_hud.rootObject()->property("fieldText").toString(), QString());
}

void KeyboardFocusTest::appearingTakesNoKeyboard()
{
    m_hud.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_hud));
    m_shell->overlay.runSetupHook();
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), QRect(740, 240, 440, 600), 5000);
    // Time for the window manager to hand out the focus, if it were to.
    QTest::qWait(500);
    expectTypingReachesTheMeeting(QStringLiteral("appear"));

    // What the window manager made of the hints: openbox keeps "on every
    // desktop" as the desktop number rather than as the sticky state.
    const QString hints
        = x11::propertiesOf(m_hud, { "WM_HINTS", "WM_PROTOCOLS", "_NET_WM_STATE", "_NET_WM_DESKTOP" });
    QVERIFY2(hints.contains(QLatin1String("Client accepts input or input focus: False")), qPrintable(hints));
    QVERIFY2(!hints.contains(QLatin1String("WM_TAKE_FOCUS")), qPrintable(hints));
    for (const char *state :
        { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" })
        QVERIFY2(hints.contains(QLatin1String(state)), qPrintable(hints));
    QVERIFY2(hints.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(hints));
}

void KeyboardFocusTest::hoveringTakesNoKeyboard()
{
    // Focus follows the mouse: resting on the HUD would hand it the keyboard.
    x11::movePointer(onHud(300, 400));
    QTest::qWait(500);
    x11::movePointer(onHud(310, 410));
    QTest::qWait(500);
    expectTypingReachesTheMeeting(QStringLiteral("hover"));
}

void KeyboardFocusTest::clickingTakesNoKeyboard_data()
{
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<int>("buttonClicks");
    QTest::newRow("background") << QPoint(300, 400) << 0;
    QTest::newRow("card") << QPoint(200, 150) << 0;
    QTest::newRow("button") << QPoint(80, 40) << 1;
}

void KeyboardFocusTest::clickingTakesNoKeyboard()
{
    QFETCH(QPoint, where);
    QFETCH(int, buttonClicks);
    QQuickItem *page = m_hud.rootObject();
    const int clicksBefore = page->property("buttonClicks").toInt();

    x11::movePointer(onHud(where.x(), where.y()));
    QTest::qWait(200);
    x11::click();
    QTRY_COMPARE(page->property("buttonClicks").toInt(), clicksBefore + buttonClicks);
    QTest::qWait(300);
    expectTypingReachesTheMeeting(QStringLiteral("click%1").arg(QTest::currentDataTag()));
}

void KeyboardFocusTest::movingAndResizingTakeNoKeyboard()
{
    m_manager->setAutoFollowScreen(false);
    x11::movePointer(onHud(300, 400));
    m_manager->moveToMonitor(1, QStringLiteral("center"));
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), QRect(2660, 240, 440, 600), 5000);
    m_manager->moveToMonitor(0, QStringLiteral("center"));
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), QRect(740, 240, 440, 600), 5000);
    m_manager->resizeWindow(500, 700);
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud).size(), QSize(500, 700), 5000);
    m_manager->resizeWindow(440, 600);
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), QRect(740, 240, 440, 600), 5000);
    QTest::qWait(500);
    expectTypingReachesTheMeeting(QStringLiteral("moved"));
}

void KeyboardFocusTest::aTextFieldTakesTheKeyboardAndEscapeGivesItBack()
{
    clickIntoTheTextField();
    x11::type(QStringLiteral("question"));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_hud.rootObject()->property("fieldText").toString(), QStringLiteral("question"), 10000);
    QVERIFY(!meetingText().contains(QLatin1String("question")));

    x11::key(QStringLiteral("Escape"));
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meetingWindow, 10000);
    m_hud.rootObject()->setProperty("fieldText", QString());
    expectTypingReachesTheMeeting(QStringLiteral("back"));
}

void KeyboardFocusTest::aClickOutsideTheTextFieldLeavesTheKeyboardThere()
{
    clickIntoTheTextField();

    x11::movePointer({ 300, 250 });
    QTest::qWait(200);
    x11::click();
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meetingWindow, 10000);
    // The HUD gave up its claim: hovering and clicking it take nothing again.
    x11::movePointer(onHud(300, 400));
    QTest::qWait(200);
    x11::click();
    QTest::qWait(500);
    expectTypingReachesTheMeeting(QStringLiteral("outside"));
}

QTEST_MAIN(KeyboardFocusTest)
#include "tst_keyboardfocus.moc"
