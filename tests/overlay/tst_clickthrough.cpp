/*
 * Checks which screen points count as over a control, and how selective click-through turns that
 * into requests to the window. The hit-test cases call plain functions; the others go through
 * OverlayController and read the requests recorded by the fake window. Enabling decides once
 * within the call, and a poller then decides again on timer ticks. Those ticks need a running
 * event loop, so a case sees them only while it waits.
 */
#include "overlay/HitTest.h"
#include "tests/overlay/OverlayFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <limits>

using namespace lumivale;
using namespace lumivale::testing;

// The data table keeps its cells as QVariant, which needs a metatype for the type.
Q_DECLARE_METATYPE(lumivale::ClickableRect)

namespace {
// Every ordered comparison with NaN is false, so a NaN coordinate or edge has to come out as a
// miss.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// The requests the window has had once a few 25 ms ticks have passed.
QList<bool> requestsAfterSeveralTicks(const FakePlatformWindow &window)
{
    // qWait keeps the event loop running, so the poller's timer can fire; a plain sleep would hold
    // it back. 120 ms has room for four 25 ms ticks.
    QTest::qWait(120);
    return window.ignoreRequests;
}
} // namespace

class ClickThroughTest : public QObject {
    Q_OBJECT

private slots:
    void hitTest_data();
    void hitTest();
    void windowFrameIncludesItsEdges();

    void emptyListLetsEveryClickThroughUntilDisabled();
    void windowIsToldOnlyWhenTheDecisionChanges();
    void enablingAgainOnlyReplacesTheList();
    void disableThenEnableWithinOneTickLeavesOnePoller();
    void refusedRequestsAreDroppedButDisablingReportsItsOwn();
};

void ClickThroughTest::hitTest_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<ClickableRect>("rect");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("over");

    const QRectF frame(100, 200, 440, 600);
    const ClickableRect button { 10, 20, 100, 50 }; // screen x 110..210, y 220..270
    QTest::newRow("inside") << frame << button << QPointF(150, 240) << true;
    QTest::newRow("top-left corner") << frame << button << QPointF(110, 220) << true;
    QTest::newRow("bottom-right corner") << frame << button << QPointF(210, 270) << true;
    QTest::newRow("one beyond the right edge") << frame << button << QPointF(211, 240) << false;
    QTest::newRow("one above the top edge") << frame << button << QPointF(150, 219) << false;
    QTest::newRow("one below the bottom edge") << frame << button << QPointF(150, 271) << false;
    QTest::newRow("one left of the left edge") << frame << button << QPointF(109, 240) << false;
    QTest::newRow("pointer NaN") << frame << button << QPointF(notANumber, 240) << false;
    // The pointer sits exactly on the left edge, 100 + 10 = 110, and within the height, so only
    // the NaN right edge can turn this into a miss.
    QTest::newRow("width NaN") << frame << ClickableRect { 10, 20, notANumber, 50 } << QPointF(110, 240)
                               << false;
    // The edges are not swapped: x runs from 110 to 10, and the pointer at 60 between them is
    // still a miss. The next row does the same for the height, from 220 to 170 with the pointer at
    // 200.
    QTest::newRow("negative width") << frame << ClickableRect { 10, 20, -100, 50 } << QPointF(60, 240)
                                    << false;
    QTest::newRow("negative height") << frame << ClickableRect { 10, 20, 100, -50 } << QPointF(150, 200)
                                     << false;
    // Both edges are inclusive, so a rectangle without size still covers its one point.
    QTest::newRow("zero size, exact point")
        << frame << ClickableRect { 10, 20, 0, 0 } << QPointF(110, 220) << true;
    // Rectangles are relative to the frame: -1500 + 10 gives x from -1490 to -1390, and -900 + 20
    // gives y from -880 to -830.
    QTest::newRow("window on a display left of and above the primary")
        << QRectF(-1500, -900, 440, 600) << button << QPointF(-1440, -860) << true;
}

void ClickThroughTest::hitTest()
{
    QFETCH(QRectF, frame);
    QFETCH(ClickableRect, rect);
    QFETCH(QPointF, pointer);
    QFETCH(bool, over);
    QCOMPARE(isPointOverRect(frame, rect, pointer), over);
    // A miss before a hit in the list still finds the hit.
    const ClickableRect elsewhere { 400, 500, 10, 10 };
    // For the usual frame this extra rectangle covers 500..510 by 700..710, away from the pointers
    // in the table, so it cannot turn an expected miss into a hit.
    QCOMPARE(isPointOverRects(frame, { elsewhere, rect }, pointer), over);
}

void ClickThroughTest::windowFrameIncludesItsEdges()
{
    const QRectF frame(-100, 50, 440, 600);
    QVERIFY(isPointInside(frame, { -100, 50 }));
    // The far corner is -100 + 440 = 340 and 50 + 600 = 650, and it still counts as inside. Half a
    // pixel further right does not.
    QVERIFY(isPointInside(frame, { 340, 650 }));
    QVERIFY(!isPointInside(frame, { 340.5, 650 }));
    QVERIFY(!isPointInside(frame, { 0, 49.5 }));
    QVERIFY(!isPointInside(frame, { notANumber, 100 }));
    QVERIFY(!isPointOverRects(frame, {}, { 0, 100 }));
}

void ClickThroughTest::emptyListLetsEveryClickThroughUntilDisabled()
{
    OverlayFixture f;
    f.window.cursor = QPointF(100, 100);
    // The first request is sent within this call, since no event loop runs before the next line
    // reads it. With no control in the list, the decision is to ignore the mouse.
    QVERIFY(f.controller.setSelectiveClickThrough(true, {})->isNull());
    QCOMPARE(f.window.ignoreRequests, QList<bool> { true });
    QCOMPARE(f.clickThrough.pollingActive, true);

    f.window.cursor = QPointF(200, 300);
    QCOMPARE(requestsAfterSeveralTicks(f.window), QList<bool> { true });

    QElapsedTimer sinceDisable;
    sinceDisable.start();
    QVERIFY(f.controller.setSelectiveClickThrough(false, {})->isNull());
    // The window takes clicks again at once...
    QCOMPARE(f.window.ignoreRequests, (QList<bool> { true, false }));
    QCOMPARE(f.clickThrough.pollingActive, false);
    QVERIFY(f.clickThrough.rects.isEmpty());
    // ...and the poller ends within one tick, after its own last request.
    while (f.window.ignoreRequests.size() < 3 && sinceDisable.elapsed() < 500)
        QTest::qWait(1);
    // The first false comes from the disabling call, the second from the poller as it ends. The
    // loop above gives up after 500 ms, so a poller that never ends fails here and does not hang
    // the test.
    QCOMPARE(f.window.ignoreRequests, (QList<bool> { true, false, false }));
    // One 25 ms tick, with room for a busy machine; a second tick would need 50.
    QVERIFY2(sinceDisable.elapsed() < 45, qPrintable(QString::number(sinceDisable.elapsed())));
    QCOMPARE(requestsAfterSeveralTicks(f.window).size(), 3);
}

void ClickThroughTest::windowIsToldOnlyWhenTheDecisionChanges()
{
    OverlayFixture f;
    f.window.position = QPoint(100, 200);
    const ClickableRect button { 10, 20, 100, 50 };

    // Enabling over a control sends nothing: the window already takes clicks.
    f.window.cursor = QPointF(150, 240);
    // Position and pointer are set beforehand because the call decides at once. The button covers
    // 110..210 by 220..270, so the pointer at (150, 240) is on it.
    QVERIFY(f.controller.setSelectiveClickThrough(true, { button }).ok());
    QVERIFY(requestsAfterSeveralTicks(f.window).isEmpty());

    f.window.cursor = QPointF(300, 500);
    QTRY_COMPARE(f.window.ignoreRequests, QList<bool> { true });
    f.window.cursor = QPointF(310, 510);
    QCOMPARE(requestsAfterSeveralTicks(f.window), QList<bool> { true });

    f.window.cursor = QPointF(210, 270); // on the control's corner
    QTRY_COMPARE(f.window.ignoreRequests, (QList<bool> { true, false }));
    QCOMPARE(requestsAfterSeveralTicks(f.window).size(), 2);
}

void ClickThroughTest::enablingAgainOnlyReplacesTheList()
{
    OverlayFixture f;
    // The window's position is left at its default, which must lie within 10 pixels of the origin
    // for the second list to hit: that control spans 390..410 by 490..510 inside the frame.
    f.window.cursor = QPointF(400, 500);
    QVERIFY(f.controller.setSelectiveClickThrough(true, { ClickableRect { 0, 0, 10, 10 } }).ok());
    QCOMPARE(f.window.ignoreRequests, QList<bool> { true });

    // The pointer now lies on a control of the new list: one poller, one change.
    QVERIFY(f.controller.setSelectiveClickThrough(true, { ClickableRect { 390, 490, 20, 20 } }).ok());
    QCOMPARE(f.clickThrough.rects, (QList<ClickableRect> { { 390, 490, 20, 20 } }));
    QTRY_COMPARE(f.window.ignoreRequests, (QList<bool> { true, false }));
    QCOMPARE(requestsAfterSeveralTicks(f.window).size(), 2);
}

void ClickThroughTest::disableThenEnableWithinOneTickLeavesOnePoller()
{
    OverlayFixture f;
    f.window.cursor = QPointF(400, 500);
    const ClickableRect elsewhere { 0, 0, 10, 10 };
    // Nothing between these three calls runs the event loop, so the first poller has had no tick
    // in which to notice that it was switched off.
    QVERIFY(f.controller.setSelectiveClickThrough(true, { elsewhere }).ok());
    QVERIFY(f.controller.setSelectiveClickThrough(false, {}).ok());
    QVERIFY(f.controller.setSelectiveClickThrough(true, { elsewhere }).ok());
    // Off, the window took clicks again; back on, it lets them through again.
    QCOMPARE(f.window.ignoreRequests, (QList<bool> { true, false, true }));

    // A poller left over from the first enabling would now undo that.
    QCOMPARE(requestsAfterSeveralTicks(f.window), (QList<bool> { true, false, true }));

    QVERIFY(f.controller.setSelectiveClickThrough(false, {}).ok());
    // Disabling adds two requests, one from the call and one from the single poller as it ends. A
    // second poller would add a sixth.
    QTRY_COMPARE(f.window.ignoreRequests, (QList<bool> { true, false, true, false, false }));
    QCOMPARE(requestsAfterSeveralTicks(f.window).size(), 5);
}

void ClickThroughTest::refusedRequestsAreDroppedButDisablingReportsItsOwn()
{
    OverlayFixture f;
    f.window.position = QPoint(0, 0);
    f.window.cursor = QPointF(400, 500);
    f.window.operationError = QStringLiteral("the window has gone");
    // Enabling answers ok although the window refuses the request made in the call.
    QVERIFY(f.controller.setSelectiveClickThrough(true, { ClickableRect { 0, 0, 10, 10 } }).ok());

    // The refused request is not repeated; the next change of decision is sent.
    f.window.operationError.reset();
    QVERIFY(requestsAfterSeveralTicks(f.window).isEmpty());
    f.window.cursor = QPointF(5, 5);
    QTRY_COMPARE(f.window.ignoreRequests, QList<bool> { false });

    f.window.operationError = QStringLiteral("the window has gone");
    // The error is passed on, yet polling is switched off all the same, so a failing window cannot
    // keep the mode on.
    QCOMPARE(f.controller.setSelectiveClickThrough(false, {}).error(), QStringLiteral("the window has gone"));
    QCOMPARE(f.clickThrough.pollingActive, false);
}

QTEST_GUILESS_MAIN(ClickThroughTest)
#include "tst_clickthrough.moc"
