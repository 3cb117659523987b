/*
 * Decides from a URL's scheme and host alone whether a bearer token may be sent there, and
 * shortens URLs for the log.
 */
#include "client/net/BearerTransport.h"

#include <QDebug>
#include <QHostAddress>

namespace lumivale {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // No name is looked up: a host that is neither "localhost" nor a literal address gives a null
    // address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

Status checkBearerTransport(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return {};
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("ws")) && isLoopbackHost(url.host()))
        return {};
    const QString error
        = QStringLiteral("Refused to send the bearer token unencrypted to %1").arg(loggableAddress(url));
    qWarning().noquote() << "[Lumivale]" << error;
    return Status::failure(error);
}

QString loggableAddress(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace lumivale
