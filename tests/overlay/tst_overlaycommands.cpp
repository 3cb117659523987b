/*
 * Checks the commands of OverlayController against a fake window and panel: placing the window on
 * a display, listing and cycling displays, resizing, dragging and the auto-follow flag. Most cases
 * set up displays, position or errors on the fakes, call a command, then compare its reply with
 * the moves and other calls the fakes recorded. The remembered anchor in screenState links the
 * commands: some store it, and later moves and resizes place the window by it.
 */
#include "tests/overlay/OverlayFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lumivale;
using namespace lumivale::testing;

// Lets a DisplayInfo be kept in a QVariant, as the cells of the data tables are.
Q_DECLARE_METATYPE(lumivale::DisplayInfo)

class OverlayCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void placementFollowsTheAnchor_data();
    void placementFollowsTheAnchor();
    void placementPastTheLastDisplayMovesNothing();
    void placementFailuresAreAnsweredAsText();
    void placementBringsThePanelBackToTheFront();
    void moveToMonitorRemembersOnlyAGivenPosition();

    void monitorsAreListedForTheInterface();
    void unnamedDisplaysAreNeverCurrent();
    void monitorListFailures();

    void cycleScreen_data();
    void cycleScreen();
    void aDraggedWindowCyclesCentredAndKeepsItsPlaceOnResize();
    void resizeReplacesAtTheRememberedAnchor();
    void resizeAnswersOnlyItsOwnFailure();
    void setScreenPositionWithoutACurrentDisplayOnlyStores();

    void moveToCursorScreen();
    void windowOperationsPassTheirFailureOn();
    void autoFollowFlag();
};

void OverlayCommandsTest::placementFollowsTheAnchor_data()
{
    QTest::addColumn<DisplayInfo>("target");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QPoint>("expected");

    // With a 440x600 window this display has 1920 - 440 = 1480 pixels to spare across and 1080 -
    // 600 = 480 down. Left and top add nothing to the origin, the centre adds half (740 and 240),
    // right and bottom add it all.
    const DisplayInfo right = display(QStringLiteral("R"), 1920, 0, 1920, 1080);
    const QSize hud(440, 600);
    QTest::newRow("top-left") << right << hud << "top-left" << QPoint(1920, 0);
    QTest::newRow("top-center") << right << hud << "top-center" << QPoint(2660, 0);
    QTest::newRow("top-right") << right << hud << "top-right" << QPoint(3400, 0);
    QTest::newRow("bottom-left") << right << hud << "bottom-left" << QPoint(1920, 480);
    QTest::newRow("bottom-right") << right << hud << "bottom-right" << QPoint(3400, 480);
    QTest::newRow("center") << right << hud << "center" << QPoint(2660, 240);
    // Anchors are matched by their exact text, and whatever does not match is centred. That
    // includes "bottom-center", although "top-center" is an anchor of its own.
    QTest::newRow("custom is centred") << right << hud << "custom" << QPoint(2660, 240);
    QTest::newRow("other letter case is centred") << right << hud << "Top-Left" << QPoint(2660, 240);
    QTest::newRow("unknown anchor is centred") << right << hud << "bottom-center" << QPoint(2660, 240);
    QTest::newRow("empty anchor is centred") << right << hud << "" << QPoint(2660, 240);

    // A display left of and above the primary one.
    const DisplayInfo leftAbove = display(QStringLiteral("L"), -1280, -200, 1280, 1024);
    // The spare room is 840 by 424, so the centre is -1280 + 420 = -860 and -200 + 212 = 12. The
    // bottom-right corner adds the whole of it: -440 and 224.
    QTest::newRow("negative origin, center") << leftAbove << hud << "center" << QPoint(-860, 12);
    QTest::newRow("negative origin, bottom-right") << leftAbove << hud << "bottom-right" << QPoint(-440, 224);

    // Window larger than the display: the difference is negative and the
    // half truncates toward zero.
    const DisplayInfo small = display(QStringLiteral("S"), 100, 200, 339, 500);
    // The spare room is 339 - 440 = -101 by 500 - 600 = -100, so bottom-left lands at 200 - 100 =
    // 100, above the display's top. Rounding the half down would give 49 for the centred x and not
    // 50.
    QTest::newRow("600 tall on 500, bottom-left") << small << hud << "bottom-left" << QPoint(100, 100);
    QTest::newRow("600 tall on 500, center (-101/2 is -50)") << small << hud << "center" << QPoint(50, 150);
    QTest::newRow("600 tall on 500, top-right") << small << hud << "top-right" << QPoint(-1, 200);
}

void OverlayCommandsTest::placementFollowsTheAnchor()
{
    QFETCH(DisplayInfo, target);
    QFETCH(QSize, windowSize);
    QFETCH(QString, anchor);
    QFETCH(QPoint, expected);

    // The target comes second, so index 1 has to pick it and its origin has to be added; a
    // placement that used the first display would give other points.
    OverlayFixture f({ display(QStringLiteral("primary"), 0, 0, 1920, 1080), target });
    f.window.size = windowSize;
    const CommandReply reply = f.controller.moveToMonitor(1, anchor);
    QVERIFY2(reply.ok(), qPrintable(reply.error()));
    QVERIFY(reply->isNull());
    QCOMPARE(f.window.moves, QList<QPoint> { expected });
}

void OverlayCommandsTest::placementPastTheLastDisplayMovesNothing()
{
    OverlayFixture f;
    // Indexes count from zero, so with two displays 2 is the first one past the end. That is
    // answered as success with a null value, not as an error.
    for (std::size_t index : { std::size_t(2), std::size_t(1000) }) {
        const CommandReply reply = f.controller.moveToMonitor(index, std::nullopt);
        QVERIFY(reply.ok());
        QVERIFY(reply->isNull());
    }
    OverlayFixture single({ display(QStringLiteral("only"), 0, 0, 1920, 1080) });
    QVERIFY(single.controller.moveToMonitor(1, std::nullopt).ok());
    QVERIFY(f.window.moves.isEmpty());
    QVERIFY(single.window.moves.isEmpty());
    // Without a move the panel is left alone too.
    QVERIFY(f.panel.calls.isEmpty());
}

void OverlayCommandsTest::placementFailuresAreAnsweredAsText()
{
    OverlayFixture unreadable;
    unreadable.window.displaysError = QStringLiteral("display list unavailable");
    QCOMPARE(unreadable.controller.moveToMonitor(0, std::nullopt).error(),
        QStringLiteral("display list unavailable"));

    OverlayFixture immovable;
    immovable.window.operationError = QStringLiteral("window is gone");
    QCOMPARE(immovable.controller.moveToMonitor(0, std::nullopt).error(), QStringLiteral("window is gone"));
    // The panel is raised only after a move that worked.
    QVERIFY(immovable.panel.calls.isEmpty());

    // A window whose size cannot be read is placed as the HUD's 440x600.
    OverlayFixture sizeless;
    sizeless.window.size.reset();
    QVERIFY(sizeless.controller.moveToMonitor(0, QStringLiteral("center")).ok());
    // On the 1920x1080 display that is (1920 - 440) / 2 = 740 and (1080 - 600) / 2 = 240.
    QCOMPARE(sizeless.window.moves, QList<QPoint> { QPoint(740, 240) });
}

void OverlayCommandsTest::placementBringsThePanelBackToTheFront()
{
    OverlayFixture f;
    QVERIFY(f.controller.moveToMonitor(1, std::nullopt).ok());
    // The order is part of the check: the level is set before the window is ordered to the front.
    QCOMPARE(f.panel.calls, (QStringList { "setLevel 1000", "orderFrontRegardless" }));

    OverlayFixture noHandle;
    // Without a native window the panel step is skipped, and the move still counts as a success.
    noHandle.panel.nativeWindow = false;
    QVERIFY(noHandle.controller.moveToMonitor(1, std::nullopt).ok());
    QCOMPARE(noHandle.window.moves.size(), 1);
    QVERIFY(noHandle.panel.calls.isEmpty());
}

void OverlayCommandsTest::moveToMonitorRemembersOnlyAGivenPosition()
{
    OverlayFixture f;
    QVERIFY(f.controller.moveToMonitor(1, QStringLiteral("top-left")).ok());
    QCOMPARE(f.screenState.position, QStringLiteral("top-left"));
    // A move without a position uses the remembered one and leaves it as it was, so the window
    // goes to the top-left corner of the first display, (0, 0).
    QVERIFY(f.controller.moveToMonitor(0, std::nullopt).ok());
    QCOMPARE(f.screenState.position, QStringLiteral("top-left"));
    QCOMPARE(f.window.moves, (QList<QPoint> { QPoint(1920, 0), QPoint(0, 0) }));
}

void OverlayCommandsTest::monitorsAreListedForTheInterface()
{
    // The second display is built directly because the display() helper fixes the scale at 1.0.
    // The third has no name and is listed by its place counted from one, "Screen 3".
    OverlayFixture f({ display(QStringLiteral("DUMMY0"), 0, 0, 1920, 1080),
        DisplayInfo { QStringLiteral("DUMMY1"), 1920, -100, 2560, 1440, 2.0 },
        display(std::nullopt, -800, 0, 800, 600) });
    // Inside DUMMY1, which spans 1920..4480 by -100..1340.
    f.window.position = QPoint(2000, 100);

    const CommandReply reply = f.controller.getAvailableMonitors();
    QVERIFY(reply.ok());
    // Array order matters in this comparison and key order within an object does not, so the
    // displays must come in the order the window reports them.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        {"name":"DUMMY0","x":0,"y":0,"width":1920,"height":1080,"scale_factor":1,"is_current":false},
        {"name":"DUMMY1","x":1920,"y":-100,"width":2560,"height":1440,"scale_factor":2,"is_current":true},
        {"name":"Screen 3","x":-800,"y":0,"width":800,"height":600,"scale_factor":1,"is_current":false}
    ])")
                                    .array();
    QCOMPARE(reply->toArray(), expected);

    // Current is decided by name: two displays of one name are both current.
    OverlayFixture twins({ display(QStringLiteral("same"), 0, 0, 1920, 1080),
        display(QStringLiteral("same"), 1920, 0, 1920, 1080) });
    const QJsonArray list = twins.controller.getAvailableMonitors()->toArray();
    QVERIFY(list.at(0)[QStringLiteral("is_current")].toBool());
    QVERIFY(list.at(1)[QStringLiteral("is_current")].toBool());
}

void OverlayCommandsTest::unnamedDisplaysAreNeverCurrent()
{
    // Two empty optionals compare equal, so matching by name alone would mark both of these as
    // current. The made-up names are for show and take no part in the match.
    OverlayFixture f({ display(std::nullopt, 0, 0, 1920, 1080), display(std::nullopt, 1920, 0, 1920, 1080) });
    const QJsonArray list = f.controller.getAvailableMonitors()->toArray();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)[QStringLiteral("name")].toString(), QStringLiteral("Screen 1"));
    QCOMPARE(list.at(1)[QStringLiteral("name")].toString(), QStringLiteral("Screen 2"));
    QVERIFY(!list.at(0)[QStringLiteral("is_current")].toBool());
    QVERIFY(!list.at(1)[QStringLiteral("is_current")].toBool());

    // A window off every display has no current display.
    OverlayFixture lost;
    // These displays do have names, so here it is the position alone that leaves none of them
    // current.
    lost.window.position = QPoint(-5000, -5000);
    for (const QJsonValue &entry : lost.controller.getAvailableMonitors()->toArray())
        QVERIFY(!entry[QStringLiteral("is_current")].toBool());
}

void OverlayCommandsTest::monitorListFailures()
{
    // The command needs both the list and the current display. If either cannot be read it answers
    // with that error and not with a partial list.
    OverlayFixture noList;
    noList.window.displaysError = QStringLiteral("no list");
    QCOMPARE(noList.controller.getAvailableMonitors().error(), QStringLiteral("no list"));

    OverlayFixture noCurrent;
    noCurrent.window.currentDisplayError = QStringLiteral("no current");
    QCOMPARE(noCurrent.controller.getAvailableMonitors().error(), QStringLiteral("no current"));
}

void OverlayCommandsTest::cycleScreen_data()
{
    QTest::addColumn<QList<DisplayInfo>>("displays");
    QTest::addColumn<QPoint>("windowAt");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<QPoint>>("moves");

    const QList<DisplayInfo> three { display(QStringLiteral("A"), 0, 0, 1920, 1080),
        display(QStringLiteral("B"), 1920, 0, 1920, 1080), display(std::nullopt, 3840, 0, 1920, 1080) };
    // Having nowhere to go is an ordinary answer: with no display or just one, the reply is ok,
    // carries a text and no move is made.
    QTest::newRow("no display") << QList<DisplayInfo> {} << QPoint() << "No monitors detected"
                                << QList<QPoint> {};
    QTest::newRow("one display") << QList<DisplayInfo> { three.first() } << QPoint()
                                 << "Single monitor detected" << QList<QPoint> {};
    // The case never sets an anchor, so the initial one centres the window: 1920 + 740 = 2660. On
    // the third display it is 3840 + 740 = 4580.
    QTest::newRow("first to second") << three << QPoint(740, 240) << "Moved to B"
                                     << QList<QPoint> { { 2660, 240 } };
    QTest::newRow("to an unnamed display")
        << three << QPoint(2660, 240) << "Moved to Screen 3" << QList<QPoint> { { 4580, 240 } };
    QTest::newRow("last wraps to first")
        << three << QPoint(4580, 240) << "Moved to A" << QList<QPoint> { { 740, 240 } };
    // A window off every display is treated as if it were on the first, so the next one is B.
    QTest::newRow("unknown current goes to the second")
        << three << QPoint(-5000, 0) << "Moved to B" << QList<QPoint> { { 2660, 240 } };
}

void OverlayCommandsTest::cycleScreen()
{
    QFETCH(QList<DisplayInfo>, displays);
    QFETCH(QPoint, windowAt);
    QFETCH(QString, answer);
    QFETCH(QList<QPoint>, moves);

    OverlayFixture f(displays);
    f.window.position = windowAt;
    const CommandReply reply = f.controller.cycleScreen();
    QVERIFY2(reply.ok(), qPrintable(reply.error()));
    QCOMPARE(reply->toString(), answer);
    QCOMPARE(f.window.moves, moves);
}

void OverlayCommandsTest::aDraggedWindowCyclesCentredAndKeepsItsPlaceOnResize()
{
    OverlayFixture f;
    QVERIFY(f.controller.setScreenPosition(QStringLiteral("top-left")).ok());
    QVERIFY(f.controller.startDraggingWindow().ok());
    QCOMPARE(f.window.drags, 1);
    // Starting a drag replaces the stored "top-left" with "custom". Without that, the resize below
    // would pull the window back to the corner.
    QCOMPARE(f.screenState.position, QStringLiteral("custom"));

    f.window.position = QPoint(300, 200); // where the user dropped it
    QVERIFY(f.controller.resizeAppWindow(400, 300).ok());
    // With "custom" stored, a resize leaves the window where it is.
    QCOMPARE(f.window.position, QPoint(300, 200));

    QCOMPARE(f.controller.cycleScreen()->toString(), QStringLiteral("Moved to DUMMY1"));
    // A move to another display has no anchor to go by, so "custom" is centred there, using the
    // new size: (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390.
    QCOMPARE(f.window.position, QPoint(1920 + 760, 390));
}

void OverlayCommandsTest::resizeReplacesAtTheRememberedAnchor()
{
    OverlayFixture f;
    // On the second display, so the anchor is applied there: 1920 + 1480 = 3400 and 480 down.
    f.window.position = QPoint(2000, 0);
    QVERIFY(f.controller.setScreenPosition(QStringLiteral("bottom-right")).ok());
    QCOMPARE(f.window.position, QPoint(3400, 480));

    const CommandReply reply = f.controller.resizeAppWindow(300, 200);
    QVERIFY(reply.ok());
    QVERIFY(reply->isNull());
    QCOMPARE(f.window.resizes, QList<QSizeF> { QSizeF(300, 200) });
    // The placement uses the size after the resize. With the old 440x600 the window would stay at
    // (3400, 480) and its corner would leave the display's corner.
    QCOMPARE(f.window.position, QPoint(3840 - 300, 1080 - 200));
}

void OverlayCommandsTest::resizeAnswersOnlyItsOwnFailure()
{
    OverlayFixture f;
    // The resize works but placing the window again cannot, as there is no display list. That
    // second failure is not reported.
    f.window.displaysError = QStringLiteral("no list");
    QVERIFY(f.controller.resizeAppWindow(300, 200).ok());

    // Both errors are set now, and the reply carries the one from the resize itself.
    f.window.operationError = QStringLiteral("cannot resize");
    QCOMPARE(f.controller.resizeAppWindow(300, 200).error(), QStringLiteral("cannot resize"));
}

void OverlayCommandsTest::setScreenPositionWithoutACurrentDisplayOnlyStores()
{
    OverlayFixture f;
    f.window.currentDisplayError = QStringLiteral("unknown");
    QVERIFY(f.controller.setScreenPosition(QStringLiteral("Top-Right")).ok());
    // The text is stored as given, with no check and no change of letter case. Placement would
    // centre this one.
    QCOMPARE(f.screenState.position, QStringLiteral("Top-Right"));
    QVERIFY(f.window.moves.isEmpty());

    f.window.currentDisplayError.reset();
    // No error this time, just no display under the window. The outcome is the same: the anchor is
    // stored, the reply is ok and nothing moves.
    f.window.position = QPoint(-5000, 0); // off every display
    QVERIFY(f.controller.setScreenPosition(QStringLiteral("top-left")).ok());
    QVERIFY(f.window.moves.isEmpty());
}

void OverlayCommandsTest::moveToCursorScreen()
{
    OverlayFixture f(
        { display(QStringLiteral("DUMMY0"), 0, 0, 1920, 1080), display(std::nullopt, 1920, 0, 1920, 1080) });
    f.screenState.position = QStringLiteral("top-right");

    // An unknown pointer and a pointer beyond the last display, whose right edge is 3840, give the
    // same error, and neither moves the window.
    f.window.cursor.reset();
    QCOMPARE(f.controller.moveToCursorScreen().error(), QStringLiteral("Could not detect cursor monitor"));
    f.window.cursor = QPointF(5000, 10);
    QCOMPARE(f.controller.moveToCursorScreen().error(), QStringLiteral("Could not detect cursor monitor"));
    QVERIFY(f.window.moves.isEmpty());

    f.window.cursor = QPointF(2500, 700);
    QCOMPARE(f.controller.moveToCursorScreen()->toString(), QStringLiteral("Moved to Screen 2"));
    // The remembered "top-right" is applied on the pointer's display: 1920 + 1480 = 3400.
    QCOMPARE(f.window.moves, QList<QPoint> { QPoint(3400, 0) });
    f.window.cursor = QPointF(0, 1080); // edges belong to the display
    QCOMPARE(f.controller.moveToCursorScreen()->toString(), QStringLiteral("Moved to DUMMY0"));
}

void OverlayCommandsTest::windowOperationsPassTheirFailureOn()
{
    OverlayFixture f;
    QVERIFY(f.controller.minimizeAppWindow()->isNull());
    QVERIFY(f.controller.closeAppWindow()->isNull());
    QVERIFY(f.controller.setClickThrough(true)->isNull());
    QVERIFY(f.controller.setClickThrough(false)->isNull());
    QCOMPARE(f.window.minimizes, 1);
    QCOMPARE(f.window.closes, 1);
    // Here each call sends its request straight to the window, without the pointer having a say.
    QCOMPARE(f.window.ignoreRequests, (QList<bool> { true, false }));

    f.window.operationError = QStringLiteral("the event loop has gone");
    QCOMPARE(f.controller.minimizeAppWindow().error(), QStringLiteral("the event loop has gone"));
    QCOMPARE(f.controller.closeAppWindow().error(), QStringLiteral("the event loop has gone"));
    QCOMPARE(f.controller.setClickThrough(true).error(), QStringLiteral("the event loop has gone"));
    // The drag still marks the window as placed by hand.
    QCOMPARE(f.controller.startDraggingWindow().error(), QStringLiteral("the event loop has gone"));
    // The anchor is stored whether or not the window accepts the drag, so a later resize will not
    // put the window back at a corner.
    QCOMPARE(f.screenState.position, QStringLiteral("custom"));
}

void OverlayCommandsTest::autoFollowFlag()
{
    OverlayFixture f;
    // Following is on from the start. The flag lives in screenState, so a change made through the
    // controller reaches whatever else shares that record.
    QCOMPARE(f.controller.getAutoFollowScreen()->toBool(), true);
    QVERIFY(f.controller.setAutoFollowScreen(false)->isNull());
    QCOMPARE(f.controller.getAutoFollowScreen()->toBool(), false);
    QCOMPARE(f.screenState.autoFollow, false);
    QVERIFY(f.controller.setAutoFollowScreen(true)->isNull());
    QCOMPARE(f.controller.getAutoFollowScreen()->toBool(), true);
}

// The guiless main creates no GUI application, which is enough here because window and panel are
// fakes.
QTEST_GUILESS_MAIN(OverlayCommandsTest)
#include "tst_overlaycommands.moc"
