/*
 * Drives the overlay controller against the fixture's recording panel and window and compares the
 * exact calls left behind. Errors planted in the panel show which failure stops the conversion and
 * which is only reported. The last test lets the event loop run, so that pointer polling moves the
 * window without a further command.
 */
#include "tests/overlay/OverlayFixture.h"

#include <QTest>

using namespace lumivale;
using namespace lumivale::testing;

namespace {

// The expected calls in order; only the mask varies, as hexadecimal text such as 0x8f for 0x0F
// with 0x80 added.
QStringList conversionCalls(const QString &styleMask)
{
    return { "adoptPanelClass", "setFloatingPanel true", "setStyleMask " + styleMask, "setSharingType 0",
        "setHidesOnDeactivate false", "setCanHide false", "setWorksWhenModal true",
        "setCollectionBehavior 321", "setLevel 1000", "orderFrontRegardless" };
}

} // namespace

class PanelConversionTest : public QObject {
    Q_OBJECT

private slots:
    void convertsInOrderAndRepeats();
    void styleMaskOnlyGainsTheNonactivatingBit_data();
    void styleMaskOnlyGainsTheNonactivatingBit();
    void withoutAWindowNothingIsConverted();
    void captureExclusionMissingIsAFailureNotASuccess();
    void setupPlacesAtCentreAndFollows();
};

void PanelConversionTest::convertsInOrderAndRepeats()
{
    OverlayFixture f;
    f.panel.mask = 0x0F;
    const CommandReply first = f.controller.enforceScreenshareInvisibility();
    QCOMPARE(first->toString(), QStringLiteral("Screen-share invisibility enforced successfully"));
    QCOMPARE(f.panel.calls, conversionCalls("0x8f"));

    // Cleared so that only the second run is compared; the mask already holds 0x80, so adding it
    // again still gives 0x8f.
    f.panel.calls.clear();
    QVERIFY(f.controller.enforceScreenshareInvisibility().ok());
    QCOMPARE(f.panel.calls, conversionCalls("0x8f"));
}

void PanelConversionTest::styleMaskOnlyGainsTheNonactivatingBit_data()
{
    QTest::addColumn<quint64>("before");
    QTest::addColumn<quint64>("after");
    QTest::newRow("borderless") << quint64(0) << quint64(0x80);
    QTest::newRow("already non-activating") << quint64(0x80) << quint64(0x80);
    // Bits 63, 15 and 0 must survive, which they would not if the mask were narrowed on the way.
    QTest::newRow("high and low bits kept") << quint64(0x8000000000008001) << quint64(0x8000000000008081);
}

void PanelConversionTest::styleMaskOnlyGainsTheNonactivatingBit()
{
    QFETCH(quint64, before);
    QFETCH(quint64, after);
    OverlayFixture f;
    f.panel.mask = before;
    QVERIFY(f.controller.applyScreenShareInvisibility().ok());
    QCOMPARE(f.panel.mask, after);
}

void PanelConversionTest::withoutAWindowNothingIsConverted()
{
    OverlayFixture f;
    // A failed adoption ends the run at its first call, and the error text comes back unchanged.
    f.panel.adoptError = QStringLiteral("unsupported window handle");
    QCOMPARE(
        f.controller.enforceScreenshareInvisibility().error(), QStringLiteral("unsupported window handle"));
    QCOMPARE(f.panel.calls, QStringList { "adoptPanelClass" });
}

void PanelConversionTest::captureExclusionMissingIsAFailureNotASuccess()
{
    OverlayFixture f;
    f.panel.sharingError = QStringLiteral("no capture exclusion here");
    QCOMPARE(
        f.controller.enforceScreenshareInvisibility().error(), QStringLiteral("no capture exclusion here"));
    // Everything else the panel can do is still done.
    QCOMPARE(f.panel.calls, conversionCalls("0x8f"));
}

void PanelConversionTest::setupPlacesAtCentreAndFollows()
{
    OverlayFixture f;
    f.panel.sharingError = QStringLiteral("no capture exclusion here");
    f.screenState.position = QStringLiteral("top-left");
    f.window.position = QPoint(2000, 10);
    f.window.cursor = QPointF(100, 100);

    f.controller.runSetupHook();
    // Setup uses the window's display, not the pointer's: a 440 by 600 window centred on 1920 by
    // 1080 starting at x 1920 gives 1920 + 740 and 240.
    QCOMPARE(f.window.moves, QList<QPoint> { QPoint(2660, 240) });
    QCOMPARE(f.screenState.position, QStringLiteral("top-left"));

    // Following runs: the pointer waits on the other display for two polls.
    QTRY_COMPARE_WITH_TIMEOUT(f.window.moves.size(), 2, 2000);
    // Following uses the saved top-left, not setup's centre.
    QCOMPARE(f.window.moves.last(), QPoint(0, 0));
}

QTEST_GUILESS_MAIN(PanelConversionTest)
#include "tst_panelconversion.moc"
