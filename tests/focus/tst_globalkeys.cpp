/*
 * Drives the HUD's system-wide keys from outside with simulated X input and checks that each acts
 * once while another process's window keeps the keyboard. Setup starts that window first, then
 * builds the HUD, its shell and the key bindings, which the later tests share. Most tests press a
 * key, wait for the page's action counter to move, then type a word that must arrive in the other
 * window. A second X connection plays a rival program, to show how taken keys are reported and
 * when grabs are released. Tests that hide the HUD or change a binding put it back, because later
 * ones rely on that state.
 */
#include "client/bridge/GlobalKeys.h"
#include "core/HudActions.h"
#include "core/JsonFileStore.h"
#include "overlay/platform/x11/X11GlobalShortcuts.h"
#include "shell/WindowActions.h"
#include "tests/focus/MeetingWindow.h"
#include "tests/support/BridgeOverShell.h"
#include "tests/support/X11Probe.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace lumivale;
using namespace lumivale::testing;

namespace {

// The xdotool name of a portable key combination: "Ctrl+Alt+PgUp" -> "ctrl+alt+Prior".
QString xdotoolKeys(const QString &portable)
{
    // The last part is the key and everything before it is a modifier, so "Ctrl+Alt+H" gives the
    // modifiers "Ctrl" and "Alt" and the key "H".
    QStringList parts = portable.split(QLatin1Char('+'));
    QString key = parts.takeLast();
    static const QHash<QString, QString> names {
        { QStringLiteral("PgUp"), QStringLiteral("Prior") },
        { QStringLiteral("PgDown"), QStringLiteral("Next") },
    };
    // Single letters are lowered because an upper-case letter would make xdotool add Shift. Longer
    // names such as "F9" keep their case, since X key names are case-sensitive.
    key = names.value(key, key.size() == 1 ? key.toLower() : key);
    for (QString &modifier : parts)
        modifier = modifier.toLower();
    parts.append(key);
    return parts.join(QLatin1Char('+'));
}

// Another X client, holding keys of its own.
class OtherClient {
public:
    // The root window is read through the connection, so m_connection has to stay declared before
    // m_root. It is the root of the display's first screen.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    // Closing the connection makes the X server drop whatever this client still has grabbed, so a
    // test that returns early leaves no key taken.
    ~OtherClient() { xcb_disconnect(m_connection); }

    // Whether the server let it grab the key (with no lock held).
    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        // The checked call waits for the server's verdict. A null error means the grab was
        // granted, and it then stays held until ungrab() or disconnection.
        xcb_generic_error_t *error = xcb_request_check(m_connection,
            xcb_grab_key_checked(
                m_connection, 1, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        // xcb buffers requests, so without the flush the key could stay held after this returns.
        xcb_flush(m_connection);
    }
    xcb_keycode_t keycode(const char *name) const
    {
        // xmodmap prints lines such as "keycode  45 = k K k K". The pattern takes the number of
        // the line whose first symbol is the name, and the word boundary stops "F1" from matching
        // "F10". With no match the capture is empty and the result is 0, which is not a valid
        // keycode.
        const QString out = x11::run(QStringLiteral("xmodmap"), { QStringLiteral("-pke") });
        const QRegularExpression line(QStringLiteral("keycode\\s+(\\d+) = %1\\b").arg(QLatin1String(name)));
        return xcb_keycode_t(line.match(out).captured(1).toInt());
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

// As bits this is 4 for Control plus 8 for Mod1, so 12. Mod1 is where X layouts usually put Alt.
constexpr std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

} // namespace

// The HUD's system-wide keys under a real window manager (openbox, focus
// following the mouse), while the meeting's window has the keyboard: each
// default key reaches the HUD, and the keyboard stays with the meeting.
class GlobalKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared, and each _data slot supplies the rows for
    // the test of the same name.
    void initTestCase();
    void eachDefaultKeyActsAndTheMeetingKeepsTheKeyboard_data();
    void eachDefaultKeyActsAndTheMeetingKeepsTheKeyboard();
    void lockKeysDoNotMatter_data();
    void lockKeysDoNotMatter();
    void aKeyHeldDownActsOnce();
    void anUnboundKeyReachesTheMeeting();
    void aKeyAnotherProgramHoldsIsNamedAndTheOthersStillWork();
    void noGrabOutlivesTheBackend();
    void cleanupTestCase();

private:
    void expectTypingReachesTheMeeting(const QString &word);
    void press(const QString &action);
    QQuickItem *bindingLine(const char *action) const;

    MeetingWindow m_meeting;

    // Members are destroyed in reverse order, so the keys go before the store and the shell they
    // point to, and the shell goes before the window it was built on. Keep this order when adding
    // members.
    QQuickView m_hud;
    std::unique_ptr<BridgeOverShell> m_shell;
    QTemporaryDir m_home;
    std::unique_ptr<JsonFileStore> m_store;
    std::unique_ptr<GlobalKeys> m_keys;
};

void GlobalKeysTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(x11::windowManagerName() == QStringLiteral("Openbox"),
        "needs openbox: run with-test-env.sh --window-manager");

    // The meeting takes the keyboard before the HUD exists, so the focus check at the end of setup
    // shows that opening the HUD did not take it away.
    QVERIFY(m_meeting.start());

    m_hud.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_hud.setColor(Qt::transparent);
    m_hud.setResizeMode(QQuickView::SizeRootObjectToView);
    m_hud.resize(440, 600);
    m_shell = std::make_unique<BridgeOverShell>(m_hud);
    m_shell->desktop.watchActions(&m_hud, [this](const QString &action) {
        performWindowAction(action, m_hud, m_shell->overlay, m_shell->facility);
    });
    m_store = std::make_unique<JsonFileStore>(m_home.filePath(QStringLiteral("settings.json")));
    m_keys = std::make_unique<GlobalKeys>(&m_shell->desktop, m_store.get());
    // The instance is set and the keys are bound before the page is loaded, so both are in place
    // while the page is being created.
    GlobalKeys::setInstance(m_keys.get());
    m_keys->bindAll();
    m_hud.setSource(QUrl::fromLocalFile(QStringLiteral(GLOBAL_KEYS_TEST_PAGE)));
    QCOMPARE(m_hud.status(), QQuickView::Ready);
    m_hud.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_hud));
    m_shell->overlay.runSetupHook();
    // The HUD stays where the keys put it, wherever the pointer goes.
    (void)m_shell->overlay.setAutoFollowScreen(false);
    // Gives the window manager time to act on the new window. Checked at once, a focus change that
    // came slightly later would be missed.
    QTest::qWait(500);
    QCOMPARE(x11::focusedWindow(), m_meeting.id());
    // A default key that something else on the display already holds fails here with its own
    // message, instead of as a timeout in a later test.
    for (const QVariant &binding : m_keys->bindings())
        QVERIFY2(binding.toMap().value(QStringLiteral("error")).toString().isEmpty(),
            qPrintable(binding.toMap().value(QStringLiteral("error")).toString()));
}

void GlobalKeysTest::cleanupTestCase()
{
    // The registered pointer is not owning, so it is cleared while m_keys is still alive.
    GlobalKeys::setInstance(nullptr);
}

void GlobalKeysTest::expectTypingReachesTheMeeting(const QString &word)
{
    // Simulated typing goes to whichever window has the focus, so the focus is awaited first. Only
    // the end of the text is compared, because earlier words may still be in it.
    QTRY_COMPARE_WITH_TIMEOUT(x11::focusedWindow(), m_meeting.id(), 5000);
    x11::type(word);
    QTRY_VERIFY_WITH_TIMEOUT(m_meeting.text().endsWith(word), 10000);
}

void GlobalKeysTest::press(const QString &action)
{
    // This presses the action's default keys, not its current binding, so it only works while the
    // action is on its default. A failed check returns from this helper alone and the calling test
    // carries on, though it is marked as failed.
    const HudAction *known = hudactions::find(action);
    QVERIFY(known);
    x11::key(xdotoolKeys(QString::fromLatin1(known->defaultKeys)));
}

QQuickItem *GlobalKeysTest::bindingLine(const char *action) const
{
    // Repeated lines are children of the column as items, not as objects.
    const QString name = QStringLiteral("binding-%1").arg(QLatin1String(action));
    // Walks the visual tree level by level, taking from the front and adding children at the back.
    QList<QQuickItem *> pending { m_hud.rootObject() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending.append(item->childItems());
    }
    // Aborts the whole run, so callers can use the result without a null check.
    qFatal("no line %s", qPrintable(name));
}

void GlobalKeysTest::eachDefaultKeyActsAndTheMeetingKeepsTheKeyboard_data()
{
    QTest::addColumn<QString>("action");
    // The rows come from the action table, so a newly added action is tested without a change
    // here.
    for (const HudAction &action : hudactions::all())
        QTest::newRow(action.name) << QString::fromLatin1(action.name);
}

void GlobalKeysTest::eachDefaultKeyActsAndTheMeetingKeepsTheKeyboard()
{
    QFETCH(QString, action);
    QObject *page = m_hud.rootObject();
    // The page lives through all rows and its counter is never reset here, so only the difference
    // counts.
    const int before = page->property("actions").toInt();
    // Taken afresh for each row, because earlier rows leave the HUD where they moved it.
    const QRect placed = x11::geometryOf(m_hud);
    m_meeting.clear();

    if (action == QLatin1String("bring-to-cursor"))
        // The pointer on the other monitor; the meeting keeps the keyboard.
        x11::movePointer({ 1920 + 700, 900 });
    press(action);
    QTRY_COMPARE_WITH_TIMEOUT(page->property("actions").toInt(), before + 1, 5000);
    QCOMPARE(page->property("lastAction").toString(), action);

    // What the shell does with the window itself, seen from outside.
    if (action == QLatin1String("hide")) {
        // Visibility is checked twice, first as Qt sees it and then as the X server does, where
        // the window must really be unmapped.
        QTRY_VERIFY_WITH_TIMEOUT(!m_hud.isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            x11::run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), x11::windowId(m_hud) })
                .contains(QLatin1String("IsUnMapped")),
            5000);
        // The same key has to work while the HUD is hidden, and must bring it back to the same
        // place.
        press(action);
        QTRY_VERIFY_WITH_TIMEOUT(m_hud.isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud).topLeft(), placed.topLeft(), 5000);
    } else if (action.startsWith(QLatin1String("nudge-"))) {
        const int step = hudactions::nudgeStep;
        // Screen y grows downwards, so "up" is negative. With a step of 20, a HUD at (500, 300)
        // would be expected at (500, 280). Any suffix other than left, right or up is treated as
        // down.
        const QPoint by = action.endsWith(QLatin1String("left")) ? QPoint(-step, 0)
            : action.endsWith(QLatin1String("right"))            ? QPoint(step, 0)
            : action.endsWith(QLatin1String("up"))               ? QPoint(0, -step)
                                                                 : QPoint(0, step);
        QTRY_COMPARE_WITH_TIMEOUT(x11::geometryOf(m_hud).topLeft(), placed.topLeft() + by, 5000);
    } else if (action == QLatin1String("bring-to-cursor")) {
        // The left monitor is 1920 wide, so a left edge of 1920 or more means the HUD is wholly
        // past it.
        QTRY_VERIFY_WITH_TIMEOUT(x11::geometryOf(m_hud).left() >= 1920, 5000);
        // Focus follows the mouse, so the pointer returns to the meeting before the typing check
        // below.
        x11::movePointer({ 300, 250 });
    }

    if (action == QLatin1String("answer")) {
        // What the display shows: the meeting window with the keyboard, and the HUD that heard the key.
        QTest::qWait(200);
        const QString screenshots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots");
        QDir().mkpath(screenshots);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            screenshots + QStringLiteral("/global-key-answer.png")));
    }

    // The key itself never reached the meeting, and the meeting still has the keyboard.
    QVERIFY2(!m_meeting.text().contains(QLatin1Char('<')), qPrintable(m_meeting.text()));
    expectTypingReachesTheMeeting(QStringLiteral("after"));
}

void GlobalKeysTest::lockKeysDoNotMatter_data()
{
    QTest::addColumn<QString>("lock");
    QTest::newRow("NumLock") << QStringLiteral("Num_Lock");
    QTest::newRow("CapsLock") << QStringLiteral("Caps_Lock");
}

void GlobalKeysTest::lockKeysDoNotMatter()
{
    QFETCH(QString, lock);
    QObject *page = m_hud.rootObject();
    const int before = page->property("actions").toInt();
    // The first press turns the lock on and the second turns it off. The second comes before any
    // check, so a failure cannot leave the lock on for later tests. X matches a grab against the
    // exact modifier state, so an active lock makes the same keys a different combination.
    x11::key(lock);
    press(QStringLiteral("answer"));
    x11::key(lock);
    QTRY_COMPARE_WITH_TIMEOUT(page->property("actions").toInt(), before + 1, 5000);
    QCOMPARE(page->property("lastAction").toString(), QStringLiteral("answer"));
    expectTypingReachesTheMeeting(QStringLiteral("locks"));
}

void GlobalKeysTest::aKeyHeldDownActsOnce()
{
    // Held past the keyboard's repeat delay, a key repeats its press.
    QObject *page = m_hud.rootObject();
    const int before = page->property("actions").toInt();
    // The keys are spelled out because press() would release them at once. They must match the
    // default of "hide", which the press further down uses to show the HUD again.
    x11::run(QStringLiteral("xdotool"), { QStringLiteral("keydown"), QStringLiteral("ctrl+alt+h") });
    QTest::qWait(1500);
    x11::run(QStringLiteral("xdotool"), { QStringLiteral("keyup"), QStringLiteral("h") });
    x11::run(QStringLiteral("xdotool"), { QStringLiteral("keyup"), QStringLiteral("ctrl+alt") });
    QTRY_COMPARE_WITH_TIMEOUT(page->property("actions").toInt(), before + 1, 5000);
    // The wait above ends as soon as the count is right, so a second action arriving late would
    // only show up after this pause.
    QTest::qWait(300);
    QCOMPARE(page->property("actions").toInt(), before + 1);
    // Hiding is a toggle, so a second action would have made the HUD visible again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_hud.isVisible(), 5000);
    press(QStringLiteral("hide"));
    QTRY_VERIFY_WITH_TIMEOUT(m_hud.isVisible(), 5000);
    expectTypingReachesTheMeeting(QStringLiteral("held"));
}

void GlobalKeysTest::anUnboundKeyReachesTheMeeting()
{
    QObject *page = m_hud.rootObject();
    const int before = page->property("actions").toInt();
    x11::key(QStringLiteral("ctrl+alt+y"));
    // The meeting prints a key combination in angle brackets, which is why the test of the default
    // keys looks for "<" to detect one that leaked through.
    QTRY_VERIFY_WITH_TIMEOUT(m_meeting.text().endsWith(QLatin1String("<Ctrl+Alt+Y>")), 5000);
    QCOMPARE(page->property("actions").toInt(), before);
}

void GlobalKeysTest::aKeyAnotherProgramHoldsIsNamedAndTheOthersStillWork()
{
    // The other program starts first: our key is not held when it grabs.
    QCOMPARE(m_keys->setBinding(QStringLiteral("ask"), QString()), QString());
    OtherClient other;
    const xcb_keycode_t k = other.keycode("k");
    QVERIFY(k != 0);
    QVERIFY(other.grab(k, ctrlAlt));

    // An empty result means the key is bound, otherwise it is the message for the user.
    const QString error = m_keys->resetBinding(QStringLiteral("ask"));
    QCOMPARE(error, QStringLiteral("Ctrl+Alt+K is taken by another program"));
    QTRY_COMPARE(bindingLine("ask")->property("text").toString(), error);
    QVERIFY(!m_keys->chips().contains(QStringLiteral("ask")));

    QObject *page = m_hud.rootObject();
    const int before = page->property("actions").toInt();
    press(QStringLiteral("answer"));
    QTRY_COMPARE_WITH_TIMEOUT(page->property("actions").toInt(), before + 1, 5000);
    QCOMPARE(page->property("lastAction").toString(), QStringLiteral("answer"));
    expectTypingReachesTheMeeting(QStringLiteral("conflict"));

    // Once the other program lets go, the key can be bound again.
    other.ungrab(k, ctrlAlt);
    // This also restores the default that was cleared at the start of the test.
    QCOMPARE(m_keys->resetBinding(QStringLiteral("ask")), QString());
    QTRY_COMPARE(bindingLine("ask")->property("text").toString(), QStringLiteral("Ask dialog: Ctrl+Alt+K"));
}

void GlobalKeysTest::noGrabOutlivesTheBackend()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    OtherClient other;
    const xcb_keycode_t f9 = other.keycode("F9");
    QVERIFY(f9 != 0);
    {
        // A separate backend on Qt's own connection, which stays open after the block. The server
        // therefore will not drop these grabs by itself, and the destructor has to release them.
        X11GlobalShortcuts shortcuts(x11->connection());
        QVERIFY(shortcuts.bind(QStringLiteral("answer"), QKeySequence(QStringLiteral("Ctrl+Alt+F9"))).ok());
        // Each lock variant is held while bound.
        const std::uint16_t lockVariants[] = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 };
        // The server refuses a combination another client already holds. The masks tried are 12,
        // 14 with Caps Lock and 28 with Mod2, usually Num Lock.
        for (const std::uint16_t locks : lockVariants)
            QVERIFY(!other.grab(f9, std::uint16_t(ctrlAlt | locks)));
        // Rebinding releases the old key.
        QVERIFY(shortcuts.bind(QStringLiteral("answer"), QKeySequence(QStringLiteral("Ctrl+Alt+F10"))).ok());
        QVERIFY(other.grab(f9, ctrlAlt));
        other.ungrab(f9, ctrlAlt);
        QVERIFY(!other.grab(other.keycode("F10"), ctrlAlt));
    }
    // Tried with the Caps Lock variant, to show that the extra grabs went away too and not just
    // the plain one.
    QVERIFY(other.grab(other.keycode("F10"), std::uint16_t(ctrlAlt | XCB_MOD_MASK_LOCK)));
}

QTEST_MAIN(GlobalKeysTest)
#include "tst_globalkeys.moc"
