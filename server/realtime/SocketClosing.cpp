#include "server/realtime/SocketClosing.h"

#include <QTimer>
#include <QWebSocket>

namespace lumivale::server {

namespace {

constexpr int kCloseHandshakeMs = 5000;

} // namespace

void closeSocket(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    socket->close(code, reason);
    QTimer::singleShot(kCloseHandshakeMs, socket, &QWebSocket::abort);
}

} // namespace lumivale::server
