/*
 * Keeps one WebSocket going across losses. open() stores the address provider and enters
 * connectNow(), which builds a new socket; that socket's end comes back through onDisconnected(),
 * which settles in Refused or arms the timer that leads to connectNow() again. The pointer in
 * m_socket decides whose events still count, and m_disposed breaks the loop until the next open().
 */
#include "client/realtime/RealtimeConnection.h"

#include "client/net/BearerTransport.h"
#include "client/realtime/SocketAddress.h"
#include "protocol/CloseCodes.h"

#include <QDebug>
#include <QWebSocket>

#include <memory>

namespace lumivale::realtime {

namespace {
// A socket may be mid-way through one of its own signals when it is replaced.
void deleteSocketLater(QWebSocket *socket)
{
    if (socket)
        socket->deleteLater();
}
} // namespace

RealtimeConnection::RealtimeConnection(QObject *parent)
    : QObject(parent)
    , m_socket(nullptr, &deleteSocketLater)
{
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(reconnectDelayMs);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeConnection::connectNow);
}

RealtimeConnection::~RealtimeConnection()
{
    // closeSocket() makes the closing socket a child of this object, so here it is deleted along
    // with it, not after the grace period.
    dispose();
}

void RealtimeConnection::open(AddressProvider address, QString secretToMask)
{
    m_address = std::move(address);
    m_secret = std::move(secretToMask);
    m_disposed = false;
    // A retry still pending for the old address would otherwise fire and replace the new socket.
    m_reconnect.stop();
    m_reconnectAttempt = 0;
    // Must precede connectNow(), which may itself move on to Reconnecting or Refused; it also
    // clears an earlier refusal's reason and code.
    setState(State::Connecting);
    connectNow();
}

void RealtimeConnection::dispose()
{
    m_disposed = true;
    m_reconnect.stop();
    closeSocket();
}

bool RealtimeConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void RealtimeConnection::sendText(const QString &message)
{
    // While the socket is not open the message is dropped, not queued, so a caller that needs
    // delivery checks isOpen() or waits for connected().
    if (isOpen())
        m_socket->sendTextMessage(message);
}

void RealtimeConnection::sendBinary(const QByteArray &frame)
{
    if (isOpen())
        m_socket->sendBinaryMessage(frame);
}

void RealtimeConnection::connectNow()
{
    if (m_disposed)
        return;
    closeSocket();
    const QUrl url = m_address();
    // Counts as a failed attempt: the provider is asked again after the delay and may then give a
    // valid address.
    if (!url.isValid()) {
        scheduleReconnect();
        return;
    }
    // The address carries the token; retrying the same address cannot make
    // it safe, so the connection waits for open() with another one.
    if (!m_secret.isEmpty()) {
        const Status transport = checkBearerTransport(url);
        if (!transport) {
            setState(State::Refused, transport.error());
            return;
        }
    }
    m_socket.reset(new QWebSocket());
    QWebSocket *socket = m_socket.get();
    connect(socket, &QWebSocket::connected, this, [this] {
        qInfo().noquote() << "[RealAudio WS] Connected to backend websocket.";
        // Reset before setState(), so a stateChanged() listener already reads 0.
        m_reconnectAttempt = 0;
        setState(State::Connected);
        emit connected();
    });
    // Qt reports 1000 when the connection simply ends; a close without a close
    // frame (a lost connection, a refused one) is 1006, as the peer expects.
    auto closeFrameSeen = std::make_shared<bool>(false);
    connect(socket, &QWebSocket::aboutToClose, this, [closeFrameSeen] { *closeFrameSeen = true; });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, closeFrameSeen] {
        onDisconnected(socket,
            *closeFrameSeen ? socket->closeCode() : QWebSocketProtocol::CloseCodeAbnormalDisconnection,
            *closeFrameSeen ? socket->closeReason() : QString());
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] {
        qWarning().noquote() << "[RealAudio WS] WebSocket error:" << masked(socket->errorString());
    });
    connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeConnection::textReceived);
    socket->open(url);
}

void RealtimeConnection::closeSocket()
{
    if (!m_socket)
        return;
    // The replaced socket says goodbye properly but no longer speaks for the
    // session; it goes once the peer answers, or after a grace period.
    QWebSocket *closing = m_socket.release();
    // Comes before close(), so that nothing this socket still emits reaches the session.
    closing->disconnect(this);
    // After release() no smart pointer owns the socket; the parent deletes it if this object goes
    // first.
    closing->setParent(this);
    connect(closing, &QWebSocket::disconnected, closing, &QObject::deleteLater);
    QTimer::singleShot(closeGraceMs, closing, &QObject::deleteLater);
    closing->close();
}

void RealtimeConnection::onDisconnected(QWebSocket *socket, int code, const QString &closeReason)
{
    // A socket that ended stays in m_socket until connectNow() replaces it; isOpen() is false
    // meanwhile because it checks the socket's state.
    if (m_disposed || socket != m_socket.get())
        return;
    qInfo().noquote() << QStringLiteral("[RealAudio WS] Disconnected (code: %1).").arg(code);
    if (protocol::stopsReconnecting(code)) {
        qWarning().noquote()
            << QStringLiteral("[RealAudio WS] Connection stopped permanently due to code %1.").arg(code);
        setState(State::Refused,
            closeReason.isEmpty() ? QStringLiteral("Closed by the service (code %1)").arg(code) : closeReason,
            code);
        return;
    }
    qInfo().noquote() << "[RealAudio WS] Reconnecting in 2.0s...";
    scheduleReconnect();
}

void RealtimeConnection::scheduleReconnect()
{
    // Two losses in a row without a connection between them give attempts 1 and 2; the count rises
    // before setState() so listeners read the new number.
    ++m_reconnectAttempt;
    setState(State::Reconnecting);
    m_reconnect.start();
}

void RealtimeConnection::setState(State state, QString refusalReason, int refusalCode)
{
    // Going from attempt 1 to 2 leaves state, reason and code equal, so Reconnecting always counts
    // as a change; otherwise the shown attempt would stay at 1.
    const bool changed = m_state != state || m_refusalReason != refusalReason || m_refusalCode != refusalCode
        || state == State::Reconnecting;
    m_state = state;
    m_refusalReason = std::move(refusalReason);
    m_refusalCode = refusalCode;
    if (changed)
        emit stateChanged();
}

QString RealtimeConnection::masked(QString text) const
{
    if (!m_secret.isEmpty()) {
        text.replace(m_secret, QStringLiteral("***"));
        // The address holds the token percent-encoded: "a+b" appears there as "a%2Bb", which the
        // plain replacement misses.
        text.replace(encodeUriComponent(m_secret), QStringLiteral("***"));
    }
    return text;
}

} // namespace lumivale::realtime
