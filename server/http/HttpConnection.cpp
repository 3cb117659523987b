#include "server/http/HttpConnection.h"

#include "server/http/HttpReply.h"
#include "server/http/HttpServer.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

namespace lumivale::server {

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpServer &server)
    : QObject(&server)
    , m_socket(socket)
    , m_limits(limits)
    , m_server(server)
    , m_reader(limits, [&server](const RequestHead &head) { return server.bodyLimitFor(head); })
{
    socket->setParent(this);
    // Qt reads no further than this ahead of us: a client that sends faster
    // than we parse waits in the kernel, not in our memory.
    socket->setReadBufferSize(64 * 1024);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(socket, &QIODevice::readyRead, this, &HttpConnection::readAvailable);
    connect(socket, &QIODevice::bytesWritten, this, [this] {
        if (m_state == State::Closing && m_socket->bytesToWrite() == 0 && !m_lingering)
            closeGracefully();
    });
    connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    armTimer();
    if (socket->bytesAvailable() > 0)
        readAvailable();
}

bool HttpConnection::isWaitingForRequest() const
{
    return m_state == State::ReadingHead && m_slots.empty();
}

void HttpConnection::readAvailable()
{
    if (m_state == State::Closing) {
        // Whatever else the client sends is dropped unread.
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // A socket signals only bytes that came since it last did, and a head
    // often arrives with its body in one segment: read on until the socket
    // is empty or the reader has no room (one head beyond the body it reads).
    while (takeRequests()) {
        const qint64 room = m_reader.room();
        if (room <= 0)
            break;
        if (m_reader.isBetweenRequests() && m_reader.unreadBytes() == 0 && m_slots.empty()
            && !m_inTransaction) {
            // Kept until the head is read, so that a WebSocket upgrade can be
            // handed on with the socket as it arrived.
            m_socket->startTransaction();
            m_inTransaction = true;
        }
        const QByteArray bytes = m_socket->read(room);
        if (bytes.isEmpty())
            break;
        m_reader.append(bytes);
    }
    armTimer();
}

bool HttpConnection::takeRequests()
{
    for (;;) {
        if (m_reader.isBetweenRequests() && qsizetype(m_slots.size()) >= m_limits.maxPipelinedRequests)
            return false;
        switch (m_reader.advance()) {
        case RequestReader::Step::NeedMore:
            return true;
        case RequestReader::Step::Head:
            if (!beginBody())
                return false;
            break;
        case RequestReader::Step::Request: {
            const bool last = !m_reader.head().keepAlive();
            m_state = last ? State::Closing : State::ReadingHead;
            const quint64 slot = openSlot(last);
            m_server.dispatch(m_reader.head(), m_reader.takeBody(), this, slot);
            if (m_state == State::Closing)
                return false;
            break;
        }
        case RequestReader::Step::Refused:
            refuse(m_reader.refusal().status, m_reader.refusal().message);
            return false;
        }
    }
}

bool HttpConnection::beginBody()
{
    const RequestHead &head = m_reader.head();
    if (head.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (!m_inTransaction || !m_slots.empty()) {
            refuse(400, QStringLiteral("An upgrade must be the connection's only request."));
            return false;
        }
        // The WebSocket handshake reader takes whatever follows the head
        // along with it, so a frame sent before the 101 would be lost
        // silently; such a client breaks the protocol and is told so.
        if (m_reader.unreadBytes() > 0 || m_socket->bytesAvailable() > 0) {
            refuse(400, QStringLiteral("Send nothing after an upgrade request until its answer arrives."));
            return false;
        }
        handOffUpgrade();
        return false;
    }
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }
    m_firstRequest = false;
    m_state = State::ReadingBody;
    if (m_slots.empty() && m_reader.awaitsBody()
        && head.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_timer.start(m_limits.bodyTimeoutMs);
    return true;
}

void HttpConnection::handOffUpgrade()
{
    m_socket->rollbackTransaction();
    m_inTransaction = false;
    disconnect(m_socket, nullptr, this, nullptr);
    m_timer.stop();
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    m_state = State::Closing;
    m_server.upgrade(socket);
    deleteLater();
}

quint64 HttpConnection::openSlot(bool closesConnection)
{
    m_slots.push_back({ m_nextSlot, {}, false, closesConnection });
    return m_nextSlot++;
}

void HttpConnection::refuse(int status, const QString &message)
{
    m_state = State::Closing;
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }
    m_server.refuse(this, openSlot(true), status, message);
}

void HttpConnection::answer(quint64 slot, const QByteArray &headLines, const QByteArray &body)
{
    for (Slot &waiting : m_slots) {
        if (waiting.id == slot) {
            waiting.bytes
                = headLines + (waiting.closesConnection ? "Connection: close\r\n\r\n" : "\r\n") + body;
            waiting.ready = true;
            break;
        }
    }
    writeReadyAnswers();
}

void HttpConnection::writeReadyAnswers()
{
    if (!m_socket)
        return;
    bool closing = false;
    while (!m_slots.empty() && m_slots.front().ready) {
        m_socket->write(m_slots.front().bytes);
        closing = m_slots.front().closesConnection;
        m_slots.pop_front();
        if (closing)
            break;
    }
    // Hand the answers to the system now: a server stopping right after its
    // last answer must not drop them with the socket's buffer.
    m_socket->flush();
    if (closing) {
        m_slots.clear();
        m_state = State::Closing;
        if (m_socket->bytesToWrite() == 0)
            closeGracefully();
        return;
    }
    // Answers going out make room for the requests read ahead.
    if (m_state != State::Closing && (m_reader.unreadBytes() > 0 || m_socket->bytesAvailable() > 0))
        QMetaObject::invokeMethod(this, &HttpConnection::readAvailable, Qt::QueuedConnection);
    armTimer();
}

void HttpConnection::closeGracefully()
{
    m_lingering = true;
    m_timer.stop();
    // Closing with the client's body still arriving would reset the
    // connection and could destroy the answer before the client reads it:
    // end our side, drop what still comes, and close after a moment.
    if (qobject_cast<QSslSocket *>(m_socket) == nullptr && m_socket->socketDescriptor() >= 0)
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    else
        m_socket->disconnectFromHost();
    QTimer::singleShot(kLingerMs, m_socket, &QAbstractSocket::abort);
}

void HttpConnection::armTimer()
{
    if (!m_socket || m_lingering || m_state == State::ReadingBody)
        return;
    if (m_state == State::Closing || !m_slots.empty()) {
        // Waiting for our own answers: no client timeout applies.
        m_timer.stop();
        return;
    }
    if (m_reader.unreadBytes() == 0 && !m_firstRequest) {
        m_timer.start(m_limits.idleTimeoutMs);
        return;
    }
    // A head started (or a new connection): the whole head must arrive in time.
    if (!m_timer.isActive() || m_timer.interval() != m_limits.headerTimeoutMs)
        m_timer.start(m_limits.headerTimeoutMs);
}

void HttpConnection::onTimeout()
{
    m_state = State::Closing;
    m_socket->abort();
}

} // namespace lumivale::server
