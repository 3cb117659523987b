#include "services/SystemPlatform.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

using lumivale::CommandReply;
using lumivale::ScreenCapture;

namespace {

class SolidWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::green); }
};

bool near(QRgb pixel, QColor expected)
{
    constexpr int tolerance = 60; // JPEG blurs colours a little
    return qAbs(qRed(pixel) - expected.red()) < tolerance
        && qAbs(qGreen(pixel) - expected.green()) < tolerance
        && qAbs(qBlue(pixel) - expected.blue()) < tolerance;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

} // namespace

// The real capture on the X server: the picture behind the HUD is in the
// image and the HUD (this process's window) is not, and it is back on
// screen afterwards.
class TestRealCapture : public QObject {
    Q_OBJECT

private slots:
    void capturesTheScreenWithoutTheHud()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test X server (scripts/with-test-env.sh)");

        // Backdrop at (100,100) 800x600: red on x 100..499, blue on 500..899.
        QProcess backdrop;
        backdrop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        backdrop.start(QCoreApplication::applicationDirPath() + QStringLiteral("/capture-backdrop"),
            { QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("800"), QStringLiteral("600") });
        QVERIFY(backdrop.waitForStarted());
        QByteArray announced;
        QTRY_VERIFY_WITH_TIMEOUT((announced += backdrop.readAllStandardOutput()).contains("painted"), 10000);

        // The HUD stand-in above the red half: (200,200) 240x240.
        SolidWindow hud;
        hud.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        hud.setGeometry(200, 200, 240, 240);
        hud.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hud));
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPoint hudCentre(320, 320);
        QTRY_VERIFY(near(screen->grabWindow(0).toImage().pixel(hudCentre), Qt::green));

        const CommandReply reply = ScreenCapture(lumivale::createSystemPlatform()->captureTool()).capture();
        QVERIFY2(reply.ok(), qPrintable(reply.error()));
        const QByteArray jpeg = QByteArray::fromBase64(reply.value().toString().toLatin1());
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage image = QImage::fromData(jpeg, "JPG");
        QCOMPARE(image.size(), screen->virtualSize());

        const QRgb behindHud = image.pixel(hudCentre);
        QVERIFY2(near(behindHud, Qt::red), qPrintable(describe(behindHud)));
        const QRgb rightHalf = image.pixel(700, 400);
        QVERIFY2(near(rightHalf, Qt::blue), qPrintable(describe(rightHalf)));
        const QRgb hudCorner = image.pixel(202, 202);
        QVERIFY2(near(hudCorner, Qt::red), qPrintable(describe(hudCorner)));

        // The HUD's shape is given back: it shows again.
        QTRY_VERIFY(near(screen->grabWindow(0).toImage().pixel(hudCentre), Qt::green));

        backdrop.kill();
        backdrop.waitForFinished();
    }
};

QTEST_MAIN(TestRealCapture)
#include "tst_realcapture.moc"
