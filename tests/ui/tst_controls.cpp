/*
 * Tests three parts of the controls library: where a tooltip goes, how a named icon is drawn in a
 * colour, and how the light or dark scheme follows the desktop portal. The first two are plain
 * calls with expected results. The scheme test plays the portal itself, on a second connection to
 * the session bus, and watches ColorScheme change through PortalColorScheme; it therefore needs a
 * running session bus and an event loop that turns.
 */
#include "ui/controls/ColorScheme.h"
#include "ui/controls/SvgIcon.h"
#include "ui/controls/TooltipPlacement.h"
#include "ui/controls/platform/linux/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

using namespace lumivale;

namespace {

// The desktop portal's settings interface, served on a private name of the
// test's session bus.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // What Read() answers; the test sets 1, for which the scheme must become dark.
    uint colorScheme = 0;

public slots:
    // Exported under its C++ name, so the capital letter matters. The value is wrapped in a
    // variant twice, while the SettingChanged signal below wraps it once, so the watcher has to
    // cope with both.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        Q_UNUSED(group)
        Q_UNUSED(key)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // The gap is 8 and the tooltip is centred on the control's other axis. For the bottom, x = 120
    // - 30 = 90 and y = 70 + 8 = 78; for the left, x = 100 - 8 - 60 = 32 and y = 60 - 5 = 55.
    void tooltipSitsBesideItsControl_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QPointF>("topLeft");
        // Control at (100, 50), 40 x 20; tooltip 60 x 10.
        QTest::newRow("bottom") << "bottom" << QPointF(90, 78);
        QTest::newRow("unknown side as bottom") << "sideways" << QPointF(90, 78);
        QTest::newRow("top") << "top" << QPointF(90, 32);
        QTest::newRow("left") << "left" << QPointF(32, 55);
        QTest::newRow("right") << "right" << QPointF(148, 55);
    }
    void tooltipSitsBesideItsControl()
    {
        QFETCH(QString, side);
        QFETCH(QPointF, topLeft);
        const QRectF window(0, 0, 440, 600);
        QCOMPARE(TooltipPlacement().topLeft(QRectF(100, 50, 40, 20), QSizeF(60, 10), side, window), topLeft);
    }

    // Centred under the close button the tooltip would span 394 to 454, so it moves back to 440 -
    // 60 = 380. At the left edge -16 becomes 0, and above the top 2 - 8 - 10 = -16 becomes 0 too.
    void tooltipStaysInsideTheWindow_data()
    {
        QTest::addColumn<QRectF>("control");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QPointF>("topLeft");
        // Tooltip 60 x 10 in a 440 x 600 window.
        QTest::newRow("close button at the right edge")
            << QRectF(410, 10, 28, 28) << "bottom" << QPointF(380, 46);
        QTest::newRow("at the left edge") << QRectF(0, 10, 28, 28) << "bottom" << QPointF(0, 46);
        QTest::newRow("above the top") << QRectF(200, 2, 28, 28) << "top" << QPointF(184, 0);
    }
    void tooltipStaysInsideTheWindow()
    {
        QFETCH(QRectF, control);
        QFETCH(QString, side);
        QFETCH(QPointF, topLeft);
        QCOMPARE(TooltipPlacement().topLeft(control, QSizeF(60, 10), side, QRectF(0, 0, 440, 600)), topLeft);
    }

    void iconDrawsInTheAskedColour()
    {
        const QByteArray svg = SvgIcon::drawing(QStringLiteral("move"), QColor(QStringLiteral("#10b981")));
        QVERIFY(svg.contains("stroke=\"#10b981\""));
        QVERIFY(!svg.contains("currentColor"));
        QVERIFY(SvgIcon::drawing(QStringLiteral("no-such-icon"), Qt::white).isEmpty());
        // A name that is a path gives nothing, even if its last part is an icon that exists.
        QVERIFY(SvgIcon::drawing(QStringLiteral("../icons/move"), Qt::white).isEmpty());
        SvgIcon icon;
        icon.setName(QStringLiteral("x"));
        QVERIFY(icon.valid());
    }

    void colorSchemeFollowsThePortal()
    {
        // The portal on a connection of its own, as another process would be.
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY2(bus.isConnected(), "the test needs a session bus");
        FakePortalSettings portal;
        portal.colorScheme = 1;
        // Name and object are both up before the watcher is made, so that it finds a portal from
        // the start.
        QVERIFY(bus.registerService(QString::fromLatin1(PortalColorScheme::service)));
        QVERIFY(bus.registerObject(
            QString::fromLatin1(PortalColorScheme::path), &portal, QDBusConnection::ExportAllSlots));

        ColorScheme scheme;
        PortalColorScheme watcher(scheme, QDBusConnection::sessionBus());
        // No signal has been sent yet, so dark can come only from Read(). The fake answers on this
        // same thread, which works because the waiting macro keeps the event loop turning.
        QTRY_VERIFY_WITH_TIMEOUT(scheme.dark(), 10000);

        // The desktop switches to light ("prefer light" is 2).
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(PortalColorScheme::path),
            QString::fromLatin1(PortalColorScheme::interface), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(2u));
        QVERIFY(bus.send(signal));
        QTRY_VERIFY_WITH_TIMEOUT(!scheme.dark(), 10000);

        // Another setting leaves it alone.
        signal = QDBusMessage::createSignal(QString::fromLatin1(PortalColorScheme::path),
            QString::fromLatin1(PortalColorScheme::interface), QStringLiteral("SettingChanged"));
        // The same group with another key, and the value 1, which would turn the scheme dark if
        // the watcher did not look at the key.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color")
               << QVariant::fromValue(QDBusVariant(1u));
        bus.send(signal);
        // There is no change to wait for, so a fixed time lets the signal arrive.
        QTest::qWait(200);
        QVERIFY(!scheme.dark());

        // The next test runs in the same process and expects no portal, so the name must be given
        // up here.
        bus.unregisterObject(QString::fromLatin1(PortalColorScheme::path));
        bus.unregisterService(QString::fromLatin1(PortalColorScheme::service));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    void noPortalMeansLight()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ColorScheme scheme;
        PortalColorScheme watcher(scheme, bus);
        // Time for an unanswered question to the portal to come back; the scheme has to be light
        // after it.
        QTest::qWait(300);
        QVERIFY(!scheme.dark());
    }
};

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
