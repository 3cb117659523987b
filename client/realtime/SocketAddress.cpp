/*
 * Builds the socket's address by appending percent-encoded query pairs to the configured base.
 */
#include "client/realtime/SocketAddress.h"

#include <QStringList>

namespace lumivale::realtime {

QString encodeUriComponent(const QString &value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()")));
}

QUrl realtimeSocketUrl(const QString &wsUrl, const SocketQuery &query)
{
    QStringList pairs;
    const auto add = [&pairs](const char *key, const QString &value) {
        pairs.append(QLatin1String(key) + u'=' + encodeUriComponent(value));
    };
    add("token", query.token);
    // Tests presence, not content: an empty session id that is set is still sent as "session_id=".
    if (query.sessionId)
        add("session_id", *query.sessionId);
    if (!query.language.isEmpty())
        add("language", query.language);
    if (!query.deviceId.isEmpty()) {
        add("device_id", query.deviceId);
        add("device_name", query.device.name);
        add("device_os", query.device.os);
    }
    const QChar separator = wsUrl.contains(u'?') ? u'&' : u'?';
    // StrictMode turns a malformed base into an invalid URL, which
    // RealtimeConnection::connectNow() checks for before it opens a socket.
    return QUrl(wsUrl + separator + pairs.join(u'&'), QUrl::StrictMode);
}

} // namespace lumivale::realtime
