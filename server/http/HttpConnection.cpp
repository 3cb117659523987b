#include "server/http/HttpConnection.h"

#include "server/http/HttpReply.h"
#include "server/http/HttpServer.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

namespace lumivale::server {

namespace {

// Content-Length as digits only: signs, spaces and lists are refused.
std::optional<qint64> contentLength(const RequestHead &head)
{
    const QByteArray text = head.header("Content-Length");
    if (text.isEmpty())
        return 0;
    if (text.size() > 18)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpServer &server)
    : QObject(&server)
    , m_socket(socket)
    , m_limits(limits)
    , m_server(server)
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
    if (m_buffer.isEmpty() && m_slots.empty() && !m_inTransaction) {
        // Kept until the head is read, so that a WebSocket upgrade can be
        // handed on with the socket as it arrived.
        m_socket->startTransaction();
        m_inTransaction = true;
    }
    // Never more than one head (or the body being read) ahead.
    const qint64 room = m_bodyLength + m_limits.maxHeadBytes + 1;
    if (m_buffer.size() < room)
        m_buffer += m_socket->read(room - m_buffer.size());
    for (;;) {
        if (m_state == State::ReadingHead && !takeHead())
            break;
        if (m_state == State::ReadingBody && !takeBody())
            break;
        if (m_state == State::Closing)
            break;
    }
    armTimer();
}

bool HttpConnection::takeHead()
{
    if (qsizetype(m_slots.size()) >= m_limits.maxPipelinedRequests)
        return false;
    const qsizetype end = requestHeadEnd(m_buffer.left(m_limits.maxHeadBytes + 4));
    if (end < 0) {
        if (m_buffer.size() > m_limits.maxHeadBytes)
            refuse(431, QStringLiteral("The request head is too large."));
        return false;
    }
    const std::optional<RequestHead> head = parseRequestHead(m_buffer.left(end));
    if (!head) {
        refuse(400, QStringLiteral("Malformed request."));
        return false;
    }
    if (head->header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (!m_inTransaction || !m_slots.empty()) {
            refuse(400, QStringLiteral("An upgrade must be the connection's only request."));
            return false;
        }
        // The WebSocket handshake reader takes whatever follows the head
        // along with it, so a frame sent before the 101 would be lost
        // silently; such a client breaks the protocol and is told so.
        if (m_buffer.size() > end || m_socket->bytesAvailable() > 0) {
            refuse(400, QStringLiteral("Send nothing after an upgrade request until its answer arrives."));
            return false;
        }
        m_socket->rollbackTransaction();
        m_inTransaction = false;
        disconnect(m_socket, nullptr, this, nullptr);
        m_timer.stop();
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        m_server.upgrade(socket);
        deleteLater();
        m_state = State::Closing;
        return false;
    }
    if (m_inTransaction) {
        m_socket->commitTransaction();
        m_inTransaction = false;
    }
    m_buffer.remove(0, end);
    m_firstRequest = false;

    // Chunked bodies are not needed by any client of ours, and a body whose
    // length two fields disagree on is how requests get smuggled.
    if (!head->header("Transfer-Encoding").isEmpty()) {
        refuse(501, QStringLiteral("Chunked request bodies are not supported; send Content-Length."));
        return false;
    }
    const std::optional<qint64> length = contentLength(*head);
    if (!length) {
        refuse(400, QStringLiteral("Malformed Content-Length."));
        return false;
    }
    if (*length > m_server.bodyLimitFor(*head)) {
        refuse(413, QStringLiteral("The request body is too large."));
        return false;
    }
    m_head = *head;
    m_bodyLength = *length;
    m_state = State::ReadingBody;
    if (m_buffer.size() < m_bodyLength && m_slots.empty()
        && m_head.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_timer.start(m_limits.bodyTimeoutMs);
    return true;
}

bool HttpConnection::takeBody()
{
    if (m_buffer.size() < m_bodyLength)
        return false;
    const QByteArray body = m_buffer.left(m_bodyLength);
    m_buffer.remove(0, m_bodyLength);
    m_bodyLength = 0;
    const bool last = !m_head.keepAlive();
    m_state = last ? State::Closing : State::ReadingHead;
    const quint64 slot = openSlot(last);
    m_server.dispatch(m_head, body, this, slot);
    return !last;
}

quint64 HttpConnection::openSlot(bool closesConnection)
{
    m_slots.push_back({ m_nextSlot, {}, false, closesConnection });
    return m_nextSlot++;
}

void HttpConnection::refuse(int status, const QString &message)
{
    m_state = State::Closing;
    m_buffer.clear();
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
    if (m_state != State::Closing && (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0))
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
    if (m_buffer.isEmpty() && !m_firstRequest) {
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
