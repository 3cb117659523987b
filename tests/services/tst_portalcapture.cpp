/*
 * Runs the real capture tool against a fake portal process and checks the picture, the error texts
 * and that no files remain. The environment is set once, before any process starts, because the
 * portal and the capture tool inherit it. Each portal test then starts the fake, waits for its
 * "ready", captures, and stops it again. The bus name has to be free before the next case, above
 * all for the row that expects no portal.
 */
#include "services/ScreenCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using lumivale::CommandReply;
using lumivale::ScreenCapture;

// The capture on a Wayland session, against a stand-in for the desktop's
// screenshot portal on this test's own session bus (the test runs under
// dbus-run-session). No X server: what XWayland would show is not used.
class TestPortalCapture : public QObject {
    Q_OBJECT

private:
    // Holds both the portal's folder and the captures' temporary directories, and is deleted with
    // the test object.
    QTemporaryDir m_tmp;
    QString m_portalDir;

    // Names the tool, gives it no fixed arguments and has it looked up beside this test's
    // executable.
    ScreenCapture capture() const
    {
        return ScreenCapture(
            { QStringLiteral("lumivale-screencap"), {}, { QCoreApplication::applicationDirPath() } });
    }

    // Finds capture directories left under TMPDIR. The portal's own folder does not match the
    // pattern, so it is never counted.
    QStringList leftCaptureDirs() const
    {
        return QDir(m_tmp.path()).entryList({ QStringLiteral("lumivale-capture-*") }, QDir::Dirs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // The tool decides by the session, as on a desktop; the captures'
        // private directories land where this test can see them.
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        // An inherited DISPLAY would offer the tool an X server as well.
        qunsetenv("DISPLAY");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        m_portalDir = m_tmp.filePath(QStringLiteral("portal"));
        // The fake portal saves into this folder without creating it, so it must exist first.
        QVERIFY(QDir().mkpath(m_portalDir));
    }

    void answersThePortalsPictureAndRemovesItsFile()
    {
        QProcess portal;
        portal.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-screenshot-portal"),
            { QStringLiteral("grant"), m_portalDir });
        QVERIFY(portal.waitForStarted());
        QByteArray said;
        // Reading drains the pipe, so the output is gathered in one buffer; a word split over two
        // reads is still found. "ready" is printed after the bus name is owned, and a capture
        // before that could find no portal.
        QTRY_VERIFY_WITH_TIMEOUT((said += portal.readAllStandardOutput()).contains("ready"), 10000);

        const CommandReply reply = capture().capture();
        QVERIFY2(reply.ok(), qPrintable(reply ? QString() : reply.error()));
        const QImage image = QImage::fromData(QByteArray::fromBase64(reply->toString().toLatin1()), "JPG");
        QCOMPARE(image.size(), QSize(64, 48));
        // The picture went through JPEG, so the centre pixel is compared with margins instead of
        // pure red.
        QVERIFY(qRed(image.pixel(32, 24)) > 200 && qGreen(image.pixel(32, 24)) < 60);
        // Asked without a dialog of our own; nothing of the screen stays on disk.
        QTRY_VERIFY((said += portal.readAllStandardOutput()).contains("interactive=false"));
        // The fake wrote Screenshot.png here, so an empty folder proves that the capture removed
        // it.
        QVERIFY(QDir(m_portalDir).isEmpty());
        QCOMPARE(leftCaptureDirs(), QStringList());
        // Waiting for the exit makes sure the bus connection is gone and its name released before
        // the next test.
        portal.kill();
        portal.waitForFinished();
    }

    void namesWhatWentWrongAndWhatToDo_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("refused") << QStringLiteral(
            "refuse") << QStringList { QStringLiteral("refused"), QStringLiteral("privacy settings") };
        QTest::newRow("ended") << QStringLiteral("end")
                               << QStringList { QStringLiteral("response 2"), QStringLiteral("Try again") };
        // An empty mode starts no fake at all.
        QTest::newRow("no portal") << QString()
                                   << QStringList { QStringLiteral("no screenshot portal"),
                                          QStringLiteral("Install xdg-desktop-portal") };
    }

    void namesWhatWentWrongAndWhatToDo()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, said);
        QProcess portal;
        if (!mode.isEmpty()) {
            portal.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-screenshot-portal"),
                { mode, m_portalDir });
            QVERIFY(portal.waitForStarted());
            QByteArray out;
            QTRY_VERIFY_WITH_TIMEOUT((out += portal.readAllStandardOutput()).contains("ready"), 10000);
        }
        const CommandReply reply = capture().capture();
        QVERIFY(!reply.ok());
        // The fragments must all occur in the one error text; the rest of the wording is free to
        // change.
        for (const QString &words : said)
            QVERIFY2(reply.error().contains(words, Qt::CaseInsensitive), qPrintable(reply.error()));
        QCOMPARE(leftCaptureDirs(), QStringList());
        if (!mode.isEmpty()) {
            portal.kill();
            portal.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestPortalCapture)
#include "tst_portalcapture.moc"
