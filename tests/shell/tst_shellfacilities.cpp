/*
 * Tests the services the interface calls without going through other layers: taking and returning
 * the keyboard, opening addresses, receiving deep links and running window commands. The window
 * tests use real QWindow objects with a fake keyboard focus, and check both the reply and the
 * state the window ends up in. Address opening is followed to a scripted xdg-open that records its
 * arguments. Most cases come as a data function whose rows feed the test of the same name.
 */
#include "core/OpenableAddress.h"
#include "overlay/platform/fake/FakeKeyboardFocus.h"
#include "shell/DeepLinkInbox.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"
#include "tests/support/FakeTools.h"

#include <QFile>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using lumivale::CommandReply;
using lumivale::DeepLinkInbox;
using lumivale::isOpenableAddress;
using lumivale::UrlOpener;
using lumivale::WindowFacility;

// The facilities the interface reaches directly: opening addresses, the
// window operations behind the permission list, and deep links.
class TestShellFacilities : public QObject {
    Q_OBJECT

    lumivale::FakeKeyboardFocus keyboard;

private slots:
    void keyboardIsTakenOnDemandAndGivenBackOnce_data()
    {
        QTest::addColumn<QList<bool>>("wanted");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing to give back") << QList<bool> { false } << QStringList {};
        QTest::newRow("taken, given back")
            << QList<bool> { true, false } << QStringList { "take", "giveBack" };
        // A second field, or the same one clicked again after the window
        // lost the keyboard, takes it again; leaving twice gives back once.
        QTest::newRow("taken twice, left twice")
            << QList<bool> { true, true, false, false } << QStringList { "take", "take", "giveBack" };
    }

    void keyboardIsTakenOnDemandAndGivenBackOnce()
    {
        QFETCH(QList<bool>, wanted);
        QFETCH(QStringList, calls);
        QWindow window;
        // A local fake starts each row with an empty call list; the shared member would carry
        // calls over from earlier rows.
        lumivale::FakeKeyboardFocus focus;
        WindowFacility facility(&window, focus);
        // Every request must succeed, including a release with nothing to give back, which leaves
        // no trace in the calls.
        for (bool each : wanted)
            QVERIFY(facility.setKeyboardWanted(each).ok());
        QCOMPARE(focus.calls, calls);
    }

    void acceptsOnlyMailPhoneAndWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("https") << "https://portal.lumivale.test/sessions" << true;
        QTest::newRow("http") << "http://127.0.0.1:8787" << true;
        QTest::newRow("mailto") << "mailto:help@lumivale.test" << true;
        QTest::newRow("tel") << "tel:+15550100" << false; // "+" is not a letter, digit or underscore
        QTest::newRow("tel digits") << "tel:15550100" << true;
        QTest::newRow("one character after scheme") << "https://a" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("own scheme") << "lumivale://open?token=x" << false;
        // The address becomes an argument of xdg-open, where a leading hyphen could be read as an
        // option.
        QTest::newRow("option-like") << "-https://portal.lumivale.test" << false;
        QTest::newRow("scheme in the middle") << "x https://portal.lumivale.test" << false;
        QTest::newRow("line break") << "https://portal.lumivale.test\nfile:///etc/passwd" << false;
        // This differs from the row above: a regular expression ending in $ also matches before a
        // final newline, so such a pattern would reject that row but accept this one.
        QTest::newRow("trailing line break") << "https://portal.lumivale.test\n" << false;
    }

    void acceptsOnlyMailPhoneAndWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(isOpenableAddress(address), accepted);
    }

    void opensAcceptedAddressesWithTheDesktopHandler()
    {
        FakeTools tools;
        const QString record = tools.filePath(QStringLiteral("record"));
        // The script appends each argument on its own line, so a second launch or an extra
        // argument would show up in the record.
        tools.add(QStringLiteral("xdg-open"),
            QStringLiteral("printf '%s\\n' \"$@\" >> '%1'").arg(record).toLocal8Bit());
        // BROWSER can steer which program opens a link, so the tester's own value is taken out
        // while the addresses are opened.
        const QByteArray savedBrowser = qgetenv("BROWSER");
        qunsetenv("BROWSER");

        // The refused address goes first and to the same record: had it reached the handler, its
        // line would break the comparison below.
        QVERIFY(!UrlOpener().open(QStringLiteral("file:///etc/passwd")));
        const lumivale::Status opened
            = UrlOpener().open(QStringLiteral("https://portal.lumivale.test/a?b=c"));
        QVERIFY2(opened, qPrintable(opened.error()));
        // The handler runs as a separate process, so its file appears some time after open() has
        // returned.
        QTRY_VERIFY(QFile::exists(record));
        // The shell creates the file before printf writes to it, so its existence does not yet
        // mean the line is there. The pause also gives an unwanted second launch time to leave its
        // mark.
        QTest::qWait(200);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("https://portal.lumivale.test/a?b=c\n"));
        qputenv("BROWSER", savedBrowser);
    }

    void masksTokenValuesInLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");

        QTest::newRow("token first") << "lumivale://start-session?token=T1&session_id=S"
                                     << "lumivale://start-session?token=***&session_id=S";
        QTest::newRow("token last") << "lumivale://open?session_id=S&token=T1"
                                    << "lumivale://open?session_id=S&token=***";
        // The value ends at the next "&", not at "#", so text after a hash that may belong to the
        // token is hidden too.
        QTest::newRow("up to the next item, past a hash") << "lumivale://?token=T1#x&session_id=S"
                                                          << "lumivale://?token=***&session_id=S";
        QTest::newRow("other key ending in token") << "lumivale://?access_token=T1"
                                                   << "lumivale://?access_token=***";
        QTest::newRow("upper case") << "lumivale://?TOKEN=T1"
                                    << "lumivale://?TOKEN=***";
        // Names are compared in decoded form, where %6B is "k" and the second name reads TOKEN,
        // but the output keeps the spelling it was given.
        QTest::newRow("percent-encoded name") << "lumivale://open?to%6Ben=T1&%54%4F%4B%45%4E=T2"
                                              << "lumivale://open?to%6Ben=***&%54%4F%4B%45%4E=***";
        // The percent signs are not valid encoding, so masking cannot depend on the link being
        // parsed. With no "&" after the value, everything to the end goes, including the blank and
        // the "x".
        QTest::newRow("unparseable") << "lumivale://%%%token=T1 x"
                                     << "lumivale://%%%token=***";
        QTest::newRow("no token") << "lumivale://open?session_id=S"
                                  << "lumivale://open?session_id=S";
    }

    void masksTokenValuesInLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(DeepLinkInbox::masked(url), masked);
    }

    void deliversLinksAsOneList()
    {
        // Links are picked from a mixed argument list by scheme, whatever its case and with or
        // without slashes. Their order and spelling are kept.
        const QStringList links
            = DeepLinkInbox::linksIn({ QStringLiteral("--verbose"), QStringLiteral("lumivale://open?token=a"),
                QStringLiteral("LUMIVALE:x"), QStringLiteral("https://x") });
        QCOMPARE(
            links, (QStringList { QStringLiteral("lumivale://open?token=a"), QStringLiteral("LUMIVALE:x") }));

        DeepLinkInbox inbox;
        QSignalSpy delivered(&inbox, &DeepLinkInbox::urlsReceived);
        // An empty list must not emit the signal, so receivers are not woken for nothing.
        inbox.deliver({});
        QCOMPARE(delivered.size(), 0);
        inbox.deliver(links);
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().first().toStringList(), links);
        QCOMPARE(inbox.current(), links);
    }

    // macOS hands a clicked link to the running program as a URL-open event.
    void deliversLinksOpenedAsEvents_data()
    {
        QTest::addColumn<QUrl>("opened");
        QTest::addColumn<QStringList>("delivered");
        // %2B has to stay encoded: decoded to a bare "+", it could be read as a blank by whoever
        // parses the query.
        QTest::newRow("sign-in link")
            << QUrl("lumivale://open?token=a%2Bb&x=1") << QStringList { "lumivale://open?token=a%2Bb&x=1" };
        // QUrl lowercases the scheme when it parses, hence the lower-case expectation, unlike
        // links taken from the argument list, which keep their capitals.
        QTest::newRow("scheme in capitals") << QUrl("LUMIVALE://open") << QStringList { "lumivale://open" };
        QTest::newRow("a document, not ours") << QUrl::fromLocalFile("/tmp/notes.txt") << QStringList {};
    }

    void deliversLinksOpenedAsEvents()
    {
        QFETCH(QUrl, opened);
        QFETCH(QStringList, delivered);
        DeepLinkInbox inbox;
        // Watching has to start before the event is sent, since the inbox sees only events that
        // reach the application from then on.
        inbox.watchUrlOpenEvents(qApp);
        QSignalSpy received(&inbox, &DeepLinkInbox::urlsReceived);
        QFileOpenEvent event(opened);
        const bool handled = QCoreApplication::sendEvent(qApp, &event);
        // The result of sendEvent tells whether the event was consumed. A document must be left
        // unhandled and emit nothing, so that other code can still act on it.
        QCOMPARE(handled, !delivered.isEmpty());
        QCOMPARE(received.size(), delivered.isEmpty() ? 0 : 1);
        if (!delivered.isEmpty())
            QCOMPARE(received.first().first().toStringList(), delivered);
    }

    void refusesWindowCommandsOutsideThePermissionList_data()
    {
        QTest::addColumn<QString>("command");
        // The last three names differ from a permitted one by a capital, by a trailing blank, or
        // by being empty, so names have to match exactly.
        for (const char *command :
            { "set_always_on_top", "hide", "close", "minimize", "Set_size", "set_size ", "" })
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void refusesWindowCommandsOutsideThePermissionList()
    {
        QFETCH(QString, command);
        QWindow window;
        window.setGeometry(100, 100, 300, 200);
        // Starting minimized gives the state check something to lose: a command that showed or
        // raised the window would change it.
        window.showMinimized();
        const Qt::WindowStates statesBefore = window.windowStates();

        // The arguments would satisfy a resize or a switch, so the refusal must come from the name
        // and not from a missing value.
        const CommandReply reply
            = WindowFacility(&window, keyboard)
                  .call(command,
                      { { QStringLiteral("width"), 10 }, { QStringLiteral("height"), 10 },
                          { QStringLiteral("value"), true } });
        QVERIFY(!reply.ok());
        QCOMPARE(reply.error(), QStringLiteral("window.%1 not allowed by the permission list").arg(command));
        QCOMPARE(window.windowStates(), statesBefore);
        QCOMPARE(window.size(), QSize(300, 200));
    }

    void bringsTheWindowForward()
    {
        QWindow window;
        window.setGeometry(100, 100, 300, 200);
        // This fake hides the class member of the same name, keeping the focus calls made here out
        // of the shared one.
        lumivale::FakeKeyboardFocus keyboard;
        WindowFacility facility(&window, keyboard);
        QVERIFY(facility.call(QStringLiteral("show")).ok());
        QVERIFY(window.isVisible());
        window.showMinimized();
        QVERIFY(facility.call(QStringLiteral("unminimize")).ok());
        QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        // Only the reply is checked, because the window system decides whether the window really
        // gets the focus.
        QVERIFY(facility.call(QStringLiteral("set_focus")).ok());
    }

    void servesThePermittedWindowCommands()
    {
        QWindow window;
        // Without a frame the window has no border to offset its position, and is_decorated has a
        // definite answer, false.
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 200);
        window.show();
        // Geometry requests are tested on a window that is really on screen, so the window system
        // takes part in them.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowFacility facility(&window, keyboard);

        QVERIFY(facility.call(QStringLiteral("set_size"),
            { { QStringLiteral("width"), 440 }, { QStringLiteral("height"), 600 } }));
        // The window system may apply a new size later than the call returns, so the check is
        // retried; the position checks below do the same.
        QTRY_COMPARE(window.size(), QSize(440, 600));
        QCOMPARE(facility.call(QStringLiteral("inner_size")).value(),
            QJsonValue(QJsonObject { { QStringLiteral("width"), 440 }, { QStringLiteral("height"), 600 } }));

        QVERIFY(facility.call(
            QStringLiteral("set_position"), { { QStringLiteral("x"), 50 }, { QStringLiteral("y"), 60 } }));
        QTRY_COMPARE(window.position(), QPoint(50, 60));

        QVERIFY(facility.call(QStringLiteral("center")));
        const QPoint centre = window.screen()->availableGeometry().center();
        // Centres are whole pixels, so one pixel of rounding is allowed. On a screen 1919 wide the
        // centre is 959; a window 440 wide placed at 739 spans 739 to 1178, and its centre rounds
        // down to 958. manhattanLength adds both axes, so only one of them may be off.
        QTRY_VERIFY((window.geometry().center() - centre).manhattanLength() <= 1);

        QCOMPARE(facility.call(QStringLiteral("title")).ok(), true);
        QCOMPARE(facility.call(QStringLiteral("is_decorated")).value(), QJsonValue(false));

        // The width alone would be usable, but the command must fail as a whole: the size stays
        // 440 by 600 instead of changing in one direction.
        const CommandReply missingHeight
            = facility.call(QStringLiteral("set_size"), { { QStringLiteral("width"), 1 } });
        QVERIFY(!missingHeight.ok());
        QCOMPARE(
            missingHeight.error(), QStringLiteral("window.set_size: invalid or missing number 'height'"));
        QCOMPARE(window.size(), QSize(440, 600));
    }

    // The fallback resize gets whatever numbers the interface computed; a
    // value no window can take must be refused, not rounded into garbage.
    void refusesSizesAndPositionsNoWindowCanTake_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("args");

        const auto pair = [](const char *first, double a, const char *second, double b) {
            return QJsonObject { { QString::fromLatin1(first), a }, { QString::fromLatin1(second), b } };
        };
        // Window sizes are ints, and 1e12 is far above the largest 32-bit value, 2147483647.
        QTest::newRow("huge width") << "set_size" << pair("width", 1e12, "height", 600);
        QTest::newRow("negative height") << "set_size" << pair("width", 440, "height", -600);
        QTest::newRow("zero width") << "set_size" << pair("width", 0, "height", 600);
        QTest::newRow("huge x") << "set_position" << pair("x", 1e300, "y", 0);
        // -3e9 lies below the smallest 32-bit int, -2147483648, although negative positions as
        // such are ordinary on a desktop with several screens.
        QTest::newRow("huge negative y") << "set_position" << pair("x", 0, "y", -3e9);
    }

    void refusesSizesAndPositionsNoWindowCanTake()
    {
        QFETCH(QString, command);
        QFETCH(QJsonObject, args);
        QWindow window;
        window.setGeometry(100, 100, 300, 200);

        const CommandReply reply = WindowFacility(&window, keyboard).call(command, args);

        QVERIFY(!reply.ok());
        // Only the prefix is fixed, so the wording of the reason may differ between commands and
        // values.
        QVERIFY2(
            reply.error().startsWith(QStringLiteral("window.%1: ").arg(command)), qPrintable(reply.error()));
        // Comparing the whole geometry also catches a command that applied its valid number before
        // refusing the other.
        QCOMPARE(window.geometry(), QRect(100, 100, 300, 200));
    }
};

// These tests create windows and need a GUI application object, which QTEST_GUILESS_MAIN would not
// provide.
QTEST_MAIN(TestShellFacilities)
#include "tst_shellfacilities.moc"
