#include "overlay/Overlay.h"
#include "overlay/platform/x11/X11Window.h"
#include "tests/support/X11Probe.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace lumivale;
using namespace lumivale::testing;

namespace {

// A plain window that counts the clicks and pointer moves it receives.
class ClickCountingWindow : public QRasterWindow {
public:
    explicit ClickCountingWindow(QColor colour)
        : m_colour(colour)
    {
    }
    int presses = 0;
    int moves = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }

private:
    QColor m_colour;
};

// Long enough for the 25 ms click-through poll to act on a pointer move.
constexpr int clickThroughSettleMs = 150;

// A window manager's liveness check, from a connection of its own: a
// _NET_WM_PING sent to the window, and its echo awaited on the root window,
// where EWMH has the client send it back. Whether the echo came in time.
bool answersPing(xcb_window_t window, std::uint32_t timestamp, int timeoutMs)
{
    using Reply = std::unique_ptr<void, decltype(&std::free)>;
    xcb_connection_t *manager = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([manager] { xcb_disconnect(manager); });
    if (xcb_connection_has_error(manager))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    const auto atom = [manager](const char *name) {
        const Reply reply(xcb_intern_atom_reply(manager,
                              xcb_intern_atom(manager, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? static_cast<xcb_intern_atom_reply_t *>(reply.get())->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    const std::uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only the root's events are selected: added to the events any other client selects there.
    xcb_change_window_attributes(manager, root, XCB_CW_EVENT_MASK, &substructure);

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = timestamp;
    message.data.data32[2] = window;
    xcb_send_event(manager, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(manager);

    return QTest::qWaitFor(
        [&] {
            while (xcb_generic_event_t *event = xcb_poll_for_event(manager)) {
                const Reply owned(event, &std::free);
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto *echo = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (echo->window == root && echo->type == protocols && echo->data.data32[0] == ping
                    && echo->data.data32[1] == timestamp && echo->data.data32[2] == window)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

} // namespace

// The HUD as a real frameless window on the two-monitor X server, checked
// from outside the program.
class X11OverlayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void setupMakesAFloatingHudCentredOnItsDisplay();
    void placementCommandsMoveTheRealWindow();
    void hudFollowsThePointerToTheOtherDisplayAndBack();
    void selectiveClickThroughLetsClicksReachTheWindowBeneath();
    void withoutACompositorTheWindowIsCutToWhatItDraws();
    void answersTheWindowManagersPing();
    void cleanupTestCase();

private:
    void expectGeometry(QRect expected);

    ClickCountingWindow m_beneath { Qt::darkGreen };
    ClickCountingWindow m_hud { Qt::darkBlue };
    ScreenStateManager m_screenState;
    ClickThroughManager m_clickThrough;
    OverlayPlatform m_platform;
    std::unique_ptr<OverlayController> m_overlay;
};

void X11OverlayTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 2);

    m_beneath.setFlags(Qt::FramelessWindowHint);
    m_beneath.setGeometry(0, 0, 1920, 1080);
    m_beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_beneath));

    m_hud.setTitle(QStringLiteral("Lumivale Stealth HUD"));
    m_hud.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    m_hud.resize(440, 600);
    m_hud.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_hud));

    x11::movePointer({ 100, 100 });
    m_platform = createOverlayPlatform(&m_hud);
    m_overlay = std::make_unique<OverlayController>(
        *m_platform.window, *m_platform.panel, m_screenState, m_clickThrough);
}

void X11OverlayTest::cleanupTestCase()
{
    m_overlay.reset();
}

void X11OverlayTest::expectGeometry(QRect expected)
{
    QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud), expected, 3000);
}

void X11OverlayTest::setupMakesAFloatingHudCentredOnItsDisplay()
{
    m_overlay->runSetupHook();
    expectGeometry(QRect(740, 240, 440, 600));

    const QString properties = x11::propertiesOf(m_hud, { "_NET_WM_STATE", "_NET_WM_DESKTOP" });
    for (const char *state : { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
             "_NET_WM_STATE_SKIP_PAGER" })
        QVERIFY2(properties.contains(QLatin1String(state)), qPrintable(properties));
    QVERIFY2(
        properties.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(properties));

    // X11 cannot keep the window out of screen capture, and the HUD says so.
    const CommandReply reply = m_overlay->enforceScreenshareInvisibility();
    QVERIFY(!reply.ok());
    QVERIFY2(reply.error().contains(QLatin1String("not available on X11")), qPrintable(reply.error()));
    // Converting again adds no duplicate states.
    QCOMPARE(x11::propertiesOf(m_hud, { "_NET_WM_STATE" }).count(QLatin1String("_NET_WM_STATE_ABOVE")), 1);
}

void X11OverlayTest::placementCommandsMoveTheRealWindow()
{
    QVERIFY(m_overlay->setAutoFollowScreen(false).ok());

    QVERIFY(m_overlay->moveToMonitor(1, QStringLiteral("top-left")).ok());
    expectGeometry(QRect(1920, 0, 440, 600));

    QCOMPARE(m_overlay->cycleScreen()->toString(), QStringLiteral("Moved to DUMMY0"));
    expectGeometry(QRect(0, 0, 440, 600));

    QVERIFY(m_overlay->setScreenPosition(QStringLiteral("bottom-right")).ok());
    expectGeometry(QRect(1480, 480, 440, 600));

    QVERIFY(m_overlay->resizeAppWindow(300, 200).ok());
    expectGeometry(QRect(1620, 880, 300, 200));
    QVERIFY(m_overlay->resizeAppWindow(440, 600).ok());
    expectGeometry(QRect(1480, 480, 440, 600));
    // Sizes no window can have are refused, and the window stays as it is.
    for (const QSizeF &impossible : { QSizeF(qQNaN(), 600), QSizeF(440, -1), QSizeF(1e300, 600) })
        QVERIFY(!m_overlay->resizeAppWindow(impossible.width(), impossible.height()).ok());
    QCOMPARE(x11::geometryOf(m_hud), QRect(1480, 480, 440, 600));

    const QJsonArray monitors = m_overlay->getAvailableMonitors()->toArray();
    QCOMPARE(monitors.size(), 2);
    QCOMPARE(monitors.at(1)[QStringLiteral("x")].toInt(), 1920);
    QVERIFY(monitors.at(0)[QStringLiteral("is_current")].toBool());
    QVERIFY(!monitors.at(1)[QStringLiteral("is_current")].toBool());

    QVERIFY(m_overlay->setScreenPosition(QStringLiteral("center")).ok());
    expectGeometry(QRect(740, 240, 440, 600));
    QVERIFY(m_overlay->setAutoFollowScreen(true).ok());
}

void X11OverlayTest::hudFollowsThePointerToTheOtherDisplayAndBack()
{
    QElapsedTimer sinceCrossing;
    x11::movePointer({ 2500, 500 });
    sinceCrossing.start();
    expectGeometry(QRect(2660, 240, 440, 600));
    // Two polls of 250 ms apart: never at the first one.
    QVERIFY2(sinceCrossing.elapsed() >= 200, qPrintable(QString::number(sinceCrossing.elapsed())));

    x11::movePointer({ 100, 100 });
    expectGeometry(QRect(740, 240, 440, 600));

    // Resting on the HUD, the pointer moves nothing.
    x11::movePointer({ 1000, 500 });
    QTest::qWait(700);
    QCOMPARE(x11::geometryOf(m_hud), QRect(740, 240, 440, 600));
}

void X11OverlayTest::selectiveClickThroughLetsClicksReachTheWindowBeneath()
{
    // A control in the HUD's top-left corner; the rest of the HUD is empty.
    QVERIFY(m_overlay->setSelectiveClickThrough(true, { ClickableRect { 0, 0, 100, 50 } }).ok());

    x11::movePointer({ 740 + 220, 240 + 300 });
    QTest::qWait(clickThroughSettleMs);
    // Hovering passes through as well as clicks.
    const int hudMoves = m_hud.moves;
    const int beneathMoves = m_beneath.moves;
    x11::movePointer({ 740 + 230, 240 + 310 });
    QTRY_VERIFY(m_beneath.moves > beneathMoves);
    QCOMPARE(m_hud.moves, hudMoves);
    x11::click();
    QTRY_COMPARE(m_beneath.presses, 1);
    QCOMPARE(m_hud.presses, 0);

    x11::movePointer({ 740 + 50, 240 + 25 });
    QTest::qWait(clickThroughSettleMs);
    x11::click();
    QTRY_COMPARE(m_hud.presses, 1);
    QCOMPARE(m_beneath.presses, 1);

    // Off again: the whole HUD takes clicks.
    QVERIFY(m_overlay->setSelectiveClickThrough(false, {}).ok());
    x11::movePointer({ 740 + 220, 240 + 300 });
    QTest::qWait(clickThroughSettleMs);
    x11::click();
    QTRY_COMPARE(m_hud.presses, 2);
    QCOMPARE(m_beneath.presses, 1);

    // After a resize the whole, larger window takes clicks too.
    QVERIFY(m_overlay->setAutoFollowScreen(false).ok());
    QVERIFY(m_overlay->setSelectiveClickThrough(true, {}).ok());
    QVERIFY(m_overlay->setSelectiveClickThrough(false, {}).ok());
    QVERIFY(m_overlay->resizeAppWindow(600, 800).ok());
    expectGeometry(QRect(660, 140, 600, 800));
    x11::movePointer({ 660 + 580, 140 + 780 });
    QTest::qWait(clickThroughSettleMs);
    x11::click();
    QTRY_COMPARE(m_hud.presses, 3);
}

// Where the window is cut away, the server shows and clicks the window beneath.
void X11OverlayTest::withoutACompositorTheWindowIsCutToWhatItDraws()
{
    const auto compositorRuns = [this] { return X11Window::of(&m_hud)->compositorRuns(); };
    QVERIFY2(!compositorRuns(), "the shared test display runs no compositor");
    const QRect hud = x11::geometryOf(m_hud);
    const QPoint inStrip = hud.topLeft() + QPoint(hud.width() / 2, 30);
    const QPoint belowStrip = hud.topLeft() + QPoint(hud.width() / 2, hud.height() / 2);
    const auto clickAt = [](QPoint at) {
        x11::movePointer(at);
        QTest::qWait(clickThroughSettleMs);
        x11::click();
    };
    // The HUD draws only a 60 px strip at its top.
    const QList<QRectF> strip { QRectF(0, 0, hud.width(), 60) };

    QVERIFY(m_platform.shape->setDrawnArea(strip).ok());
    int hudPresses = m_hud.presses;
    int beneathPresses = m_beneath.presses;
    clickAt(belowStrip);
    QTRY_COMPARE(m_beneath.presses, beneathPresses + 1);
    clickAt(inStrip);
    QTRY_COMPARE(m_hud.presses, hudPresses + 1);

    // The whole window again.
    QVERIFY(m_platform.shape->setDrawnArea({}).ok());
    clickAt(belowStrip);
    QTRY_COMPARE(m_hud.presses, hudPresses + 2);

    // A compositor blends the transparent window: nothing is cut then.
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        QSKIP("xcompmgr is not installed");
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    QVERIFY(compositor.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(compositorRuns(), 5000);
    QVERIFY(m_platform.shape->setDrawnArea(strip).ok());
    clickAt(belowStrip);
    QTRY_COMPARE(m_hud.presses, hudPresses + 3);
    compositor.terminate();
    QVERIFY(compositor.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!compositorRuns(), 5000);
    QVERIFY(m_platform.shape->setDrawnArea(strip).ok());
    beneathPresses = m_beneath.presses;
    clickAt(belowStrip);
    QTRY_COMPARE(m_beneath.presses, beneathPresses + 1);
    QVERIFY(m_platform.shape->setDrawnArea({}).ok());
}

// Window managers (mutter among them) mark a window that leaves a ping
// unanswered as not responding; the HUD advertises that it answers them.
void X11OverlayTest::answersTheWindowManagersPing()
{
    QVERIFY2(x11::propertiesOf(m_hud, { "WM_PROTOCOLS" }).contains(QLatin1String("_NET_WM_PING")),
        "the HUD no longer advertises _NET_WM_PING: then nobody pings it");
    const auto window = static_cast<xcb_window_t>(m_hud.winId());
    // Converted, placed, following the pointer and letting clicks through, as in a session.
    QVERIFY(m_overlay->setSelectiveClickThrough(true, { ClickableRect { 0, 0, 100, 50 } }).ok());
    for (std::uint32_t timestamp : { 4242u, 4243u })
        QVERIFY2(answersPing(window, timestamp, 3000), qPrintable(QStringLiteral("ping %1").arg(timestamp)));
    QVERIFY(m_overlay->setSelectiveClickThrough(false, {}).ok());
}

QTEST_MAIN(X11OverlayTest)
#include "tst_x11overlay.moc"
