/*
 * Accepts connections within the limits, routes their requests to handlers and turns upgraded
 * sockets into WebSockets. Routes and the certificate are set first; listen() then starts a
 * listener whose sockets pass makeRoom() and track() before an HttpConnection takes them over.
 * That connection calls back for the body limit of a head, then to dispatch a complete request,
 * refuse a bad one or upgrade its socket. m_inFlight counts replies not yet finished, and idle()
 * is emitted whenever it falls back to zero, which can happen many times in a server's life.
 */
#include "server/http/HttpServer.h"

#include "server/http/HttpConnection.h"

#include <QDebug>
#include <QMetaEnum>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <sys/resource.h>

namespace lumivale::server {

namespace {

QStringList segmentsOf(const QString &path)
{
    // Empty parts are dropped, so "/a//b/" and "/a/b" both give [a, b] and match the same route,
    // and "/" gives an empty list.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

std::optional<QHttpServerRequest::Method> methodOf(const QByteArray &name)
{
    static const QHash<QByteArray, QHttpServerRequest::Method> known = {
        { "GET", QHttpServerRequest::Method::Get },
        { "PUT", QHttpServerRequest::Method::Put },
        { "DELETE", QHttpServerRequest::Method::Delete },
        { "POST", QHttpServerRequest::Method::Post },
        { "HEAD", QHttpServerRequest::Method::Head },
        { "OPTIONS", QHttpServerRequest::Method::Options },
        { "PATCH", QHttpServerRequest::Method::Patch },
    };
    const auto found = known.constFind(name);
    // Names are compared with their case, so "get" is unknown. dispatch() answers that with 501,
    // and bodyLimitFor() falls back to the ordinary limit.
    if (found == known.constEnd())
        return std::nullopt;
    return *found;
}

// Descriptors kept back from connections for the database, log and key files.
constexpr rlim_t kReservedDescriptors = 64;

// Raises the soft descriptor limit as far as allowed; the connections that fit.
int connectionsTheDescriptorsAllow()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read again because raising the limit may have failed; the result must rest on what is
        // really in force.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    // With a limit of 4096 this gives 4096 - 64 = 4032. The floor of 128 keeps the unsigned
    // subtraction from wrapping round at very low limits and leaves at least 64 connections.
    return int(qMax<rlim_t>(limit.rlim_cur, 2 * kReservedDescriptors) - kReservedDescriptors);
}

// Hands out plain sockets, or TLS sockets whose handshake has started, as
// soon as they are accepted: the connection limits and the head timeout
// cover the handshake too.
class Listener : public QTcpServer {
public:
    Listener(QSslCertificate certificate, QSslKey key, QObject *parent)
        : QTcpServer(parent)
        , m_certificate(std::move(certificate))
        , m_key(std::move(key))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // No certificate means plain HTTP, and the base class makes the socket.
        if (m_certificate.isNull())
            return QTcpServer::incomingConnection(descriptor);
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
        // Queued while the handshake is still running, for nextPendingConnection() to hand out
        // like a plain socket.
        addPendingConnection(socket);
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace

// The WebSocket server never listens itself: upgrade() feeds it sockets. It is non-secure even
// under TLS, because such a socket already does its own encryption.
HttpServer::HttpServer(HttpLimits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_webSockets(QStringLiteral("lumivale-server"), QWebSocketServer::NonSecureMode)
{
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (m_webSockets.hasPendingConnections())
            emit webSocketReady(m_webSockets.nextPendingConnection());
    });
}

// The list is emptied before the deletions start, since each connection's destroyed signal removes
// it from m_connections, which must not change while it is being walked.
HttpServer::~HttpServer()
{
    // Connections first: their sockets' signals reach back into this object.
    qDeleteAll(std::exchange(m_connections, {}));
}

// Routes are tried in the order they were added and the first match wins, so a fixed path must be
// added before a pattern whose "<id>" would also match it.
void HttpServer::route(
    QHttpServerRequest::Method method, const QString &pattern, Handler handler, BodyLimit bodyLimit)
{
    m_routes.append({ method, segmentsOf(pattern), std::move(handler), bodyLimit });
}

// Call before listen(), which copies the certificate and key into the listener; a later change
// does not reach it.
void HttpServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

// Returns the port actually bound, which matters when 0 was passed to let the system choose, or 0
// when listening failed.
quint16 HttpServer::listen(const QHostAddress &address, quint16 port)
{
    const int fit = connectionsTheDescriptorsAllow();
    if (m_limits.maxConnections > fit) {
        qInfo().noquote() << QStringLiteral(
            "[Lumivale Server] At most %1 connections: the descriptor limit allows no more.")
                                 .arg(fit);
        m_limits.maxConnections = fit;
    }
    m_listener = new Listener(m_certificate, m_key, this);
    connect(m_listener, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
    // Out of descriptors: Qt pauses accepting; try again shortly rather than
    // never (connections that end give descriptors back).
    connect(m_listener, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(100, this, [this] {
            if (m_listener && m_listener->isListening())
                m_listener->resumeAccepting();
        });
    });
    if (!m_listener->listen(address, port))
        return 0;
    return m_listener->serverPort();
}

void HttpServer::stopListening()
{
    if (m_listener)
        m_listener->close();
}

void HttpServer::acceptPending()
{
    while (m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        // Asked before track(), so the counts do not yet include the newcomer, and a socket turned
        // away here is never counted.
        if (!makeRoom(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        track(socket);
        m_connections.append(new HttpConnection(socket, m_limits, *this));
        HttpConnection *connection = m_connections.last();
        // By the time destroyed is emitted the HttpConnection part is gone, so the pointer serves
        // only as a value to look up.
        connect(connection, &QObject::destroyed, this,
            [this, connection] { m_connections.removeOne(connection); });
    }
}

bool HttpServer::makeRoom(const QHostAddress &address)
{
    // At a limit, the oldest connection that has asked nothing of us yet
    // gives way: a crowd of slow clients cannot keep a real one out.
    const bool addressFull = m_perAddress.value(address) >= m_limits.maxConnectionsPerAddress;
    const bool serverFull = m_connectionCount >= m_limits.maxConnections;
    if (!addressFull && !serverFull)
        return true;
    // Connections are appended as they are accepted, so the first one that fits is the oldest.
    for (HttpConnection *connection : std::as_const(m_connections)) {
        QTcpSocket *socket = connection->socket();
        if (!socket || !connection->isWaitingForRequest())
            continue;
        // When the address is at its limit, closing another address's connection would not help
        // the newcomer.
        if (addressFull && socket->peerAddress() != address)
            continue;
        socket->abort();
        // Aborting a connected socket emits disconnected before it returns, so release in track()
        // has already lowered both counts. With 64 allowed per address, the 65th connection sees
        // 63 here and gets in.
        return m_perAddress.value(address) < m_limits.maxConnectionsPerAddress
            && m_connectionCount < m_limits.maxConnections;
    }
    return false;
}

void HttpServer::track(QTcpSocket *socket)
{
    // Counted until the descriptor is given back, also after a WebSocket upgrade.
    const QHostAddress address = socket->peerAddress();
    ++m_connectionCount;
    ++m_perAddress[address];
    // Both signals below can fire for one socket; the flag shared by the two copies of release
    // makes sure it is subtracted once.
    auto counted = std::make_shared<bool>(true);
    const auto release = [this, address, counted] {
        if (!*counted)
            return;
        *counted = false;
        --m_connectionCount;
        // Addresses without connections are dropped, or the table would grow with every address
        // ever seen.
        if (--m_perAddress[address] <= 0)
            m_perAddress.remove(address);
    };
    connect(socket, &QAbstractSocket::disconnected, this, release);
    connect(socket, &QObject::destroyed, this, release);
}

bool HttpServer::matches(const QStringList &pattern, const QStringList &path, QStringList *params)
{
    if (pattern.size() != path.size())
        return false;
    // Collected apart so that a pattern failing halfway leaves params untouched. "/a/<id>/b"
    // against "/a/7/b" gives ["7"].
    QStringList found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1String("<id>"))
            found.append(path[i]);
        else if (pattern[i] != path[i])
            return false;
    }
    *params = found;
    return true;
}

const HttpServer::Route *HttpServer::findRoute(
    const QString &path, QHttpServerRequest::Method method, QStringList *params, bool *pathKnown) const
{
    const QStringList segments = segmentsOf(path);
    *pathKnown = false;
    for (const Route &route : m_routes) {
        if (!matches(route.segments, segments, params))
            continue;
        *pathKnown = true;
        // A path that matches under another method keeps the search going but leaves pathKnown
        // set, which is how dispatch() tells 405 from 404.
        if (route.method == method)
            return &route;
    }
    return nullptr;
}

qint64 HttpServer::bodyLimitFor(const RequestHead &head) const
{
    const std::optional<QHttpServerRequest::Method> method = methodOf(head.method);
    QStringList params;
    bool pathKnown = false;
    const QString path = QUrl::fromEncoded(head.target).path(QUrl::FullyDecoded);
    // Looks the route up by the same decoded path as dispatch(), so the limit belongs to the
    // handler that will get the body. Unknown paths and methods get the ordinary limit.
    const Route *route = method ? findRoute(path, *method, &params, &pathKnown) : nullptr;
    return route && route->bodyLimit == BodyLimit::Upload ? m_limits.maxUploadBodyBytes
                                                          : m_limits.maxBodyBytes;
}

ReplyPtr HttpServer::makeReply(HttpConnection *connection, quint64 slot, const RequestHead &head)
{
    // Paired with the callback below, which a reply runs once, whether it was sent or its client
    // left. A reply kept for ever would keep idle() from being emitted.
    ++m_inFlight;
    // A reply may outlive the server (a model answering after a forced stop).
    return std::make_shared<HttpReply>(connection, slot, head.method, QUrl::fromEncoded(head.target).path(),
        [server = QPointer<HttpServer>(this)] {
            if (server && --server->m_inFlight == 0)
                emit server->idle();
        });
}

void HttpServer::dispatch(
    const RequestHead &head, const QByteArray &body, HttpConnection *connection, quint64 slot)
{
    // Made before any check, so that 501, 404 and 405 answers are logged and counted too.
    const ReplyPtr reply = makeReply(connection, slot, head);
    const std::optional<QHttpServerRequest::Method> method = methodOf(head.method);
    if (!method)
        return reply->error(501, QStringLiteral("Method not implemented."));
    const QUrl url = QUrl::fromEncoded(head.target);
    QStringList params;
    bool pathKnown = false;
    if (const Route *route = findRoute(url.path(QUrl::FullyDecoded), *method, &params, &pathKnown)) {
        // The handler may keep a copy of reply and answer later. If it lets go of the last copy
        // without answering, the reply's destructor sends a 500.
        route->handler(
            HttpRequest(*method, url, head.headers, body, connection->socket()->peerAddress(), params),
            reply);
        return;
    }
    if (pathKnown)
        reply->error(405, QStringLiteral("Method not allowed."));
    else
        reply->error(404, QStringLiteral("Not found."));
}

void HttpServer::refuse(HttpConnection *connection, quint64 slot, int status, const QString &message)
{
    // A refused request may have no readable head, so placeholders fill the method and path of its
    // log line.
    RequestHead unknown;
    unknown.method = "-";
    unknown.target = "/";
    makeReply(connection, slot, unknown)->error(status, message);
}

void HttpServer::upgrade(QTcpSocket *socket)
{
    // The HttpConnection that owned the socket is about to delete itself and would take its child
    // along.
    socket->setParent(this);
    // The WebSocket reader waits for a whole frame in the socket's buffer, so
    // the HTTP side's read-ahead bound would stall every frame larger than it
    // (a screen capture) for ever. It bounds messages itself.
    socket->setReadBufferSize(0);
    // The connection rolled back its reads first, so the handshake reader finds the request head
    // still in the socket. A completed handshake comes out through webSocketReady().
    m_webSockets.handleConnection(socket);
}

} // namespace lumivale::server
