#pragma once

#include <QString>
#include <QWebSocketProtocol>

class QWebSocket;

namespace lumivale::server {

// Starts the close handshake with a code the client can act on. A peer that
// never answers it (or no longer reads at all) is cut off after a grace time,
// so that it cannot keep the socket and its unsent data.
void closeSocket(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason);

} // namespace lumivale::server
