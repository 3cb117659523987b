// fake-screenshot-portal MODE DIR: serves org.freedesktop.portal.Screenshot on
// the session bus as the desktop's portal does, until killed.
//   MODE "grant"   answers response 0 with a 64x48 red PNG written into DIR;
//   MODE "refuse"  answers response 1 (the user or the desktop said no);
//   MODE "end"     answers response 2 (ended some other way).
// Prints "ready" once it owns the portal's name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

class FakeScreenshot : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    FakeScreenshot(QString mode, QString dir)
        : m_mode(std::move(mode))
        , m_dir(std::move(dir))
    {
    }

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        QString sender = message.service();
        sender.remove(0, 1).replace(u'.', u'_');
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                   .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        std::printf(
            "interactive=%s\n", options.value(QStringLiteral("interactive")).toBool() ? "true" : "false");
        std::fflush(stdout);
        uint response = 2;
        QVariantMap results;
        if (m_mode == QStringLiteral("grant")) {
            const QString file = m_dir + QStringLiteral("/Screenshot.png");
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(file);
            response = 0;
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
        } else if (m_mode == QStringLiteral("refuse")) {
            response = 1;
        }
        // The answer comes after the call returns, as from a real portal.
        QTimer::singleShot(50, this, [handle, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            QDBusConnection::sessionBus().send(signal);
        });
        return QDBusObjectPath(handle);
    }

private:
    QString m_mode;
    QString m_dir;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    FakeScreenshot portal(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_screenshot_portal.moc"
