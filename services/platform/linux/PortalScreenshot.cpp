/*
 * Gets one picture of the screen from the desktop portal over the session bus, blocking the caller
 * until there is an answer or the time is up. The method call only starts a request; its outcome
 * comes later as a Response signal on a request object. So takePortalScreenshot() subscribes
 * first, then calls, then runs a local event loop until ResponseCatcher has stored the signal's
 * values. Response code 0 leads on to loading the file that the portal names, and failures return
 * a null image with a message for the user.
 */
#include "services/platform/linux/PortalScreenshot.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace lumivale {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A desktop that asks the user first waits for them: give them time.
constexpr int answerTimeoutMs = 120'000;

QString noPortalError(const QString &detail)
{
    return QStringLiteral("This desktop offers no screenshot portal (%1). Install xdg-desktop-portal with "
                          "your desktop's backend (xdg-desktop-portal-gnome on GNOME, "
                          "xdg-desktop-portal-kde on KDE), then log in again.")
        .arg(detail);
}

// Where the portal announces its answer, known before the call so that no
// answer can arrive before we listen.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService();
    // The unique bus name becomes one path element: ":1.42" loses its colon and turns into "1_42",
    // so the token "lumivale7" gives "/org/freedesktop/portal/desktop/request/1_42/lumivale7".
    sender.remove(0, 1).replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

// Carries the signal's values from the bus to the waiting function. It has to be a QObject with a
// slot because the D-Bus connection is made by slot name; Q_OBJECT inside a .cpp is why the file
// ends by including its own moc output.
class ResponseCatcher : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint response = 2;
    QVariantMap results;
    QEventLoop loop;

public slots:
    // The parameter types must stay in step with the SLOT strings below, which are matched at run
    // time. Quitting a loop that is not running has no effect, hence the separate answered flag.
    void onResponse(uint code, const QVariantMap &values)
    {
        answered = true;
        response = code;
        results = values;
        loop.quit();
    }
};

} // namespace

PortalScreenshot takePortalScreenshot()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return { {}, noPortalError(QStringLiteral("no session bus: ") + bus.lastError().message()) };

    // Letters and digits only, since the token becomes an element of a D-Bus object path.
    const QString token = QStringLiteral("lumivale%1").arg(QRandomGenerator::system()->generate());
    ResponseCatcher catcher;
    QString handle = requestPath(bus, token);
    bus.connect(portalService, handle, requestInterface, QStringLiteral("Response"), &catcher,
        SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, screenshotInterface, QStringLiteral("Screenshot"));
    call << QString() // no parent window: an X11 window cannot be named to a Wayland portal reliably
         << QVariantMap { { QStringLiteral("handle_token"), token }, { QStringLiteral("modal"), false },
                { QStringLiteral("interactive"), false } };
    // Block waits without running an event loop. This time limit covers only the method's reply;
    // the wait for the signal further down has its own, so the two together can last up to 240 s.
    const QDBusMessage reply = bus.call(call, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        // These four names mean that nobody on the bus offers the interface, so the user gets
        // installation advice. Other errors keep their name and text.
        if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            || name == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")
            || name == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface")
            || name == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"))
            return { {}, noPortalError(reply.errorMessage()) };
        return { {},
            QStringLiteral("The screenshot portal failed: %1 (%2)").arg(reply.errorMessage(), name) };
    }
    // Portals older than the handle_token option choose their own path.
    const QString answeredHandle = reply.arguments().isEmpty()
        ? QString()
        : qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    // A reply without an object path leaves answeredHandle empty, and the subscription to the
    // predicted path then stays as it is.
    if (!answeredHandle.isEmpty() && answeredHandle != handle) {
        bus.disconnect(portalService, handle, requestInterface, QStringLiteral("Response"), &catcher,
            SLOT(onResponse(uint, QVariantMap)));
        handle = answeredHandle;
        bus.connect(portalService, handle, requestInterface, QStringLiteral("Response"), &catcher,
            SLOT(onResponse(uint, QVariantMap)));
    }
    // If the answer is already in, its quit() has been spent, and exec() would sit until the timer
    // fires. The timer is tied to the loop object, so it cannot fire into a loop that has been
    // destroyed.
    if (!catcher.answered) {
        QTimer::singleShot(answerTimeoutMs, &catcher.loop, &QEventLoop::quit);
        catcher.loop.exec();
    }
    if (!catcher.answered)
        return { {},
            QStringLiteral("The screenshot portal did not answer within %1 s. Try again; if it keeps "
                           "happening, restart xdg-desktop-portal or log in again.")
                .arg(answerTimeoutMs / 1000) };
    if (catcher.response == 1)
        return { {},
            QStringLiteral("The desktop refused the screenshot. Allow Lumivale to take screenshots in "
                           "the desktop's privacy settings (on GNOME: Settings, Apps, Lumivale), then "
                           "try again.") };
    if (catcher.response != 0)
        return { {},
            QStringLiteral("The desktop's screenshot portal ended the request without a picture "
                           "(response %1). Try again; if it keeps failing, check that "
                           "xdg-desktop-portal and its backend for your desktop are installed.")
                .arg(catcher.response) };

    const QUrl uri(catcher.results.value(QStringLiteral("uri")).toString());
    // A missing "uri" gives an empty QUrl, which also ends here, before anything is loaded or
    // removed.
    if (!uri.isLocalFile())
        return { {},
            QStringLiteral("The screenshot portal answered no local file (\"%1\").").arg(uri.toString()) };
    const QString file = uri.toLocalFile();
    // The constructor decodes the whole picture into memory, so the file can go at once. Removing
    // it before the null check means that a file that cannot be decoded is deleted too.
    QImage image(file);
    // The portal wrote the file for this request alone (often into the
    // user's Pictures folder): the screen's content stays nowhere.
    QFile::remove(file);
    if (image.isNull())
        return { {},
            QStringLiteral("The screenshot portal's file could not be read as an image: %1").arg(file) };
    return { std::move(image), {} };
}

} // namespace lumivale

#include "PortalScreenshot.moc"
