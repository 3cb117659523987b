#include "overlay/AutoFollower.h"
#include "tests/overlay/OverlayFixture.h"

#include <QElapsedTimer>
#include <QTest>

using namespace lumivale;
using namespace lumivale::testing;

// The follower is driven poll by poll with a fake pointer, so each case says
// exactly which polls saw what.
struct FollowFixture : OverlayFixture {
    WindowPlacer placer { window, panel };
    AutoFollower follower { window, placer, screenState };

    using OverlayFixture::OverlayFixture;

    void pollWithPointerAt(QPointF point)
    {
        window.cursor = point;
        follower.poll();
    }
};

class AutoFollowTest : public QObject {
    Q_OBJECT

private slots:
    void movesAfterTwoPollsOnTheSameOtherDisplay();
    void pointerPassingThroughNeverMoves_data();
    void pointerPassingThroughNeverMoves();
    void pointerOnTheHudNeverMoves();
    void pendingDisplaySurvivesSwitchingOffAndOn();
    void aSingleDisplayNeverMoves();
    void aReadingOlderThanTheLastMoveIsNotFollowed_data();
    void aReadingOlderThanTheLastMoveIsNotFollowed();
    void aLateTickDoesNotBringTheNextPollCloser();
};

void AutoFollowTest::movesAfterTwoPollsOnTheSameOtherDisplay()
{
    FollowFixture f;
    f.screenState.position = QStringLiteral("top-right");
    f.window.position = QPoint(740, 240);

    f.pollWithPointerAt({ 2500, 500 });
    QVERIFY(f.window.moves.isEmpty());
    f.pollWithPointerAt({ 3000, 900 });
    QCOMPARE(f.window.moves, QList<QPoint> { QPoint(3400, 0) });

    // And back, the same way.
    f.pollWithPointerAt({ 100, 100 });
    QCOMPARE(f.window.moves.size(), 1);
    f.pollWithPointerAt({ 100, 100 });
    QCOMPARE(f.window.moves, (QList<QPoint> { QPoint(3400, 0), QPoint(1480, 0) }));

    // Resting where the window already is changes nothing.
    f.pollWithPointerAt({ 100, 100 });
    f.pollWithPointerAt({ 100, 100 });
    QCOMPARE(f.window.moves.size(), 2);
}

void AutoFollowTest::pointerPassingThroughNeverMoves_data()
{
    QTest::addColumn<QList<QPointF>>("pointerPerPoll");
    const QPointF onFirst(100, 100), onSecond(2500, 100), onThird(4500, 100);
    QTest::newRow("back and forth with the window's display")
        << QList<QPointF> { onSecond, onFirst, onSecond, onFirst, onSecond, onFirst };
    QTest::newRow("alternating between two other displays")
        << QList<QPointF> { onSecond, onThird, onSecond, onThird, onSecond, onThird };
    QTest::newRow("off every display in between")
        << QList<QPointF> { onSecond, { -50, -50 }, onThird, { 9000, 0 } };
}

void AutoFollowTest::pointerPassingThroughNeverMoves()
{
    QFETCH(QList<QPointF>, pointerPerPoll);
    FollowFixture f(
        { display(QStringLiteral("A"), 0, 0, 1920, 1080), display(QStringLiteral("B"), 1920, 0, 1920, 1080),
            display(QStringLiteral("C"), 3840, 0, 1920, 1080) });
    f.window.position = QPoint(740, 240);
    for (QPointF point : pointerPerPoll)
        f.pollWithPointerAt(point);
    QVERIFY(f.window.moves.isEmpty());
}

void AutoFollowTest::pointerOnTheHudNeverMoves()
{
    FollowFixture f;
    // Straddling the border, mostly on the second display.
    f.window.position = QPoint(1720, 100);
    for (int poll = 0; poll < 4; ++poll)
        f.pollWithPointerAt({ 1800, 300 }); // on the first display, over the HUD
    f.pollWithPointerAt({ 1720, 700 }); // the frame's bottom-left corner counts as over it
    QVERIFY(f.window.moves.isEmpty());

    f.pollWithPointerAt({ 100, 100 });
    f.pollWithPointerAt({ 100, 100 });
    QCOMPARE(f.window.moves, QList<QPoint> { QPoint(740, 240) });
}

void AutoFollowTest::pendingDisplaySurvivesSwitchingOffAndOn()
{
    FollowFixture f;
    f.window.position = QPoint(740, 240);
    f.pollWithPointerAt({ 2500, 500 });

    QVERIFY(f.controller.setAutoFollowScreen(false).ok());
    for (int poll = 0; poll < 3; ++poll)
        f.pollWithPointerAt({ 2500, 500 });
    QVERIFY(f.window.moves.isEmpty());

    QVERIFY(f.controller.setAutoFollowScreen(true).ok());
    f.pollWithPointerAt({ 2500, 500 });
    QCOMPARE(f.window.moves, QList<QPoint> { QPoint(2660, 240) });
}

void AutoFollowTest::aSingleDisplayNeverMoves()
{
    FollowFixture f({ display(QStringLiteral("only"), 0, 0, 1920, 1080) });
    f.window.position = QPoint(2000, 0); // even when the window is off it
    for (int poll = 0; poll < 4; ++poll)
        f.pollWithPointerAt({ 100, 100 });
    QVERIFY(f.window.moves.isEmpty());
}

void AutoFollowTest::aLateTickDoesNotBringTheNextPollCloser()
{
    FollowFixture f;
    f.window.position = QPoint(740, 240);
    f.window.cursor = QPointF(2500, 500);
    QElapsedTimer sinceStart;
    sinceStart.start();
    f.follower.start();
    // A busy event loop makes the first poll late, at 450 ms instead of 250.
    while (sinceStart.elapsed() < 450) { }
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.moves.isEmpty(), 10000);
    // The second poll, which moves the window, still comes a full period later.
    QVERIFY2(sinceStart.elapsed() >= 700, qPrintable(QString::number(sinceStart.elapsed())));
}

void AutoFollowTest::aReadingOlderThanTheLastMoveIsNotFollowed_data()
{
    QTest::addColumn<bool>("staleReadings");
    QTest::addColumn<int>("movesBeforeThePointerMoves");
    // X11 always knows the pointer: it pulls the HUD back.
    QTest::newRow("X11") << false << 3;
    // XWayland answers the last place it saw while the pointer is over a
    // native Wayland window: the HUD stays until the pointer is seen moving.
    QTest::newRow("XWayland") << true << 2;
}

void AutoFollowTest::aReadingOlderThanTheLastMoveIsNotFollowed()
{
    QFETCH(bool, staleReadings);
    QFETCH(int, movesBeforeThePointerMoves);
    FollowFixture f;
    f.window.staleReadings = staleReadings;
    f.window.position = QPoint(740, 240);
    f.pollWithPointerAt({ 2500, 500 });
    f.pollWithPointerAt({ 2500, 500 });
    QCOMPARE(f.window.moves, QList<QPoint> { QPoint(2660, 240) });

    // The keyboard sends the HUD back while the reading stays the same.
    QVERIFY(f.placer.moveToMonitor(0, f.screenState.position));
    for (int poll = 0; poll < 4; ++poll)
        f.pollWithPointerAt({ 2500, 500 });
    QCOMPARE(f.window.moves.size(), movesBeforeThePointerMoves);

    // Seen moving on the second display: followed again.
    f.pollWithPointerAt({ 2600, 500 });
    f.pollWithPointerAt({ 2600, 520 });
    QCOMPARE(f.window.moves.last(), QPoint(2660, 240));
}

QTEST_GUILESS_MAIN(AutoFollowTest)
#include "tst_autofollow.moc"
