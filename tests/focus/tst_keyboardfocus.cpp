#include "client/QmlSingletonInstance.h"
#include "tests/focus/MeetingWindow.h"
#include "tests/support/BridgeOverShell.h"
#include "tests/support/X11Probe.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <xcb/xcb.h>

using namespace lumivale;
using namespace lumivale::testing;

namespace {

// Counts the times the X server hands a window the keyboard. Installed after
// the HUD's own filter, it hears each hand-over first.
class FocusInCounter : public QAbstractNativeEventFilter {
public:
    xcb_window_t window = XCB_WINDOW_NONE;
    int count = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_FOCUS_IN)
            return false;
        const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
        count += focus->event == window && focus->mode == XCB_NOTIFY_MODE_NORMAL
            && focus->detail != XCB_NOTIFY_DETAIL_POINTER;
        return false;
    }
};

} // namespace

// The HUD under a real window manager (openbox or i3, focus following the
// mouse, with a compositor) next to the window the user types in, built the
// way the program builds it, through the bridge the screens use. Whatever
// happens to the HUD, the words the user types keep arriving in the other
// window, until the user clicks into one of the HUD's text fields. Openbox
// honours the HUD's refusal of the keyboard; i3 hands it the keyboard on
// hover and click all the same, and the HUD hands it straight back.
class KeyboardFocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void appearingTakesNoKeyboard();
    void hoveringTakesNoKeyboard();
    void clickingTakesNoKeyboard_data();
    void clickingTakesNoKeyboard();
    void movingAndResizingTakeNoKeyboard();
    void aClickOnTheHeaderStartsNoMove();
    void aTextFieldTakesTheKeyboardAndEscapeGivesItBack();
    void aClickOutsideTheTextFieldLeavesTheKeyboardThere();
    void cleanupTestCase();

private:
    // Types a word and expects it in the meeting's window, not in the HUD.
    void expectTypingReachesTheMeeting(const QString &word);
    QPoint onHud(int x, int y) const;
    // Clicks into the text field and waits for the HUD to have the keyboard.
    void clickIntoTheTextField();
    // After a hover or a click: under i3, waits for the keyboard that i3 gave
    // the HUD to be back in the meeting's window; under openbox, gives the
    // manager time to do the wrong thing, were it to.
    void settle(int focusInsBefore);
    bool handsOutTheKeyboard() const { return m_windowManager == QLatin1String("i3"); }

    QString m_windowManager;
    FocusInCounter m_focusIns;

    MeetingWindow m_meeting;

    QQuickView m_hud;
    std::unique_ptr<BridgeOverShell> m_shell;
    WindowManager *m_manager = nullptr;
};

void KeyboardFocusTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_windowManager = x11::windowManagerName();
    QVERIFY2(m_windowManager == QLatin1String("Openbox") || m_windowManager == QLatin1String("i3"),
        "needs a window manager: run with-test-env.sh --window-manager[=i3]");

    QVERIFY(m_meeting.start());

    // Built as the program builds it: the platform before the first show.
    m_hud.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_hud.setTitle(QStringLiteral("Lumivale Stealth HUD"));
    m_hud.setColor(Qt::transparent);
    m_hud.setResizeMode(QQuickView::SizeRootObjectToView);
    m_hud.resize(440, 600);
    m_shell = std::make_unique<BridgeOverShell>(m_hud);
    m_manager = &m_shell->manager;
    // The page reaches the bridge as every screen does, as the Lumivale.Client singleton.
    QmlSingletonInstance<WindowManager>::set(m_manager);
    // The shared controls are compiled in, under the resource root, as in the program.
    m_hud.engine()->addImportPath(QStringLiteral("qrc:/"));
    m_hud.setSource(QUrl::fromLocalFile(QStringLiteral(KEYBOARD_TEST_PAGE)));
    QCOMPARE(m_hud.status(), QQuickView::Ready);
    m_focusIns.window = static_cast<xcb_window_t>(m_hud.winId());
    qGuiApp->installNativeEventFilter(&m_focusIns);
}

void KeyboardFocusTest::cleanupTestCase()
{
    qGuiApp->removeNativeEventFilter(&m_focusIns);
    QmlSingletonInstance<WindowManager>::set(nullptr);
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
    // The field, focused, has heard the click; under i3 the keyboard may have
    // come and gone once before the field asked for it.
    QTRY_VERIFY_WITH_TIMEOUT(m_hud.rootObject()->property("fieldFocused").toBool(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), x11::windowId(m_hud), 10000);
}

void KeyboardFocusTest::settle(int focusInsBefore)
{
    if (handsOutTheKeyboard()) {
        QTRY_VERIFY_WITH_TIMEOUT(m_focusIns.count > focusInsBefore, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meeting.id(), 10000);
    } else {
        QTest::qWait(500);
    }
}

void KeyboardFocusTest::expectTypingReachesTheMeeting(const QString &word)
{
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meeting.id(), 10000);
    x11::type(word);
    QTRY_VERIFY_WITH_TIMEOUT(m_meeting.text().endsWith(word), 10000);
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

    if (handsOutTheKeyboard())
        return; // i3 keeps states of its own: the HUD's rules float it and keep it sticky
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
    const int focusIns = m_focusIns.count;
    x11::movePointer(onHud(300, 400));
    settle(focusIns);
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
    const int focusIns = m_focusIns.count;
    x11::click();
    QTRY_COMPARE(page->property("buttonClicks").toInt(), clicksBefore + buttonClicks);
    settle(focusIns);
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

// A window manager asked for a move at the press, and missing the quick
// release, would stay in its move mode: holding the keyboard, and carrying
// the HUD with the pointer instead of letting it follow to the other monitor.
void KeyboardFocusTest::aClickOnTheHeaderStartsNoMove()
{
    if (handsOutTheKeyboard())
        QSKIP("the follow to the other monitor is checked under openbox");
    m_manager->setAutoFollowScreen(true);
    x11::movePointer(onHud(300, 30));
    QTest::qWait(200);
    x11::click();
    QTest::qWait(300);
    expectTypingReachesTheMeeting(QStringLiteral("header"));

    x11::movePointer({ 2880, 540 });
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), QRect(2660, 240, 440, 600), 10000);
    x11::movePointer({ 300, 250 });
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), QRect(740, 240, 440, 600), 10000);
    m_manager->setAutoFollowScreen(false);
    expectTypingReachesTheMeeting(QStringLiteral("followed"));
}

void KeyboardFocusTest::aTextFieldTakesTheKeyboardAndEscapeGivesItBack()
{
    clickIntoTheTextField();
    x11::type(QStringLiteral("question"));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_hud.rootObject()->property("fieldText").toString(), QStringLiteral("question"), 10000);
    QVERIFY(!m_meeting.text().contains(QLatin1String("question")));

    x11::key(QStringLiteral("Escape"));
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meeting.id(), 10000);
    m_hud.rootObject()->setProperty("fieldText", QString());
    expectTypingReachesTheMeeting(QStringLiteral("back"));
}

void KeyboardFocusTest::aClickOutsideTheTextFieldLeavesTheKeyboardThere()
{
    clickIntoTheTextField();

    x11::movePointer({ 300, 250 });
    QTest::qWait(200);
    x11::click();
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meeting.id(), 10000);
    // The HUD gave up its claim: hovering and clicking it take nothing again.
    const int focusIns = m_focusIns.count;
    x11::movePointer(onHud(300, 400));
    QTest::qWait(200);
    x11::click();
    settle(focusIns);
    expectTypingReachesTheMeeting(QStringLiteral("outside"));
}

QTEST_MAIN(KeyboardFocusTest)
#include "tst_keyboardfocus.moc"
