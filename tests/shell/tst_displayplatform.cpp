/*
 * Tests how the program picks its display platform from three session values: the Wayland display,
 * the X11 display and the platform the user asked Qt for. The values are handed to the chooser as
 * an argument, so each row describes a whole session without one having to run. A second test
 * checks the text shown when XWayland is missing.
 */
#include "core/DisplaySession.h"

#include <QTest>

using lumivale::DisplayEnvironment;
using lumivale::DisplayPlatformChoice;
using Kind = lumivale::DisplayPlatformChoice::Kind;

class TestDisplayPlatform : public QObject {
    Q_OBJECT

private slots:
    void choosesBeforeQtDoes_data()
    {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("qtPlatform");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("logged");

        QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << Kind::AsConfigured
                                     << QString();
        // With both displays present and no platform requested, the X11 route wins, and the log
        // must name the display used.
        QTest::newRow("Wayland with XWayland") << QByteArray("wayland-0") << QByteArray(":1") << QByteArray()
                                               << Kind::ThroughXWayland << QStringLiteral("DISPLAY=:1");
        QTest::newRow("Wayland without XWayland")
            << QByteArray("wayland-0") << QByteArray() << QByteArray() << Kind::XWaylandMissing
            << QStringLiteral("Install XWayland");
        // There is no X11 display here either, yet the explicit request is kept; the same session
        // without it is the XWaylandMissing row above.
        QTest::newRow("user asked for xcb") << QByteArray("wayland-0") << QByteArray() << QByteArray("xcb")
                                            << Kind::AsConfigured << QString();
        // Keeping the user's setting is not always silent: this row expects a log line although
        // the kind is AsConfigured.
        QTest::newRow("user asked for wayland")
            << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("wayland") << Kind::AsConfigured
            << QStringLiteral("not kept above");
        QTest::newRow("offscreen, no session at all")
            << QByteArray() << QByteArray() << QByteArray("offscreen") << Kind::AsConfigured << QString();
    }

    void choosesBeforeQtDoes()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, qtPlatform);
        QFETCH(Kind, kind);
        QFETCH(QString, logged);

        const DisplayPlatformChoice choice = lumivale::chooseDisplayPlatform({ wayland, x11, qtPlatform });
        QCOMPARE(choice.kind, kind);
        // An empty expectation means that nothing may be logged. It needs its own branch because
        // every string contains the empty string, so contains() would pass on any line.
        if (logged.isEmpty())
            QVERIFY2(choice.logLine.isEmpty(), qPrintable(choice.logLine));
        else
            QVERIFY2(choice.logLine.contains(logged), qPrintable(choice.logLine));
    }

    void missingXWaylandSaysHowToGetIt()
    {
        const QString body = lumivale::XWaylandMissingText::body();
        QVERIFY(body.contains(QStringLiteral("Install XWayland")));
        QVERIFY(body.contains(QStringLiteral("log in to an X11 session")));
    }
};

QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "tst_displayplatform.moc"
