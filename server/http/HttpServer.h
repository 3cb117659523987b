#pragma once

#include "server/http/HttpLimits.h"
#include "server/http/HttpReply.h"
#include "server/http/HttpRequest.h"
#include "server/http/RequestHead.h"

#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QWebSocketServer>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;

namespace lumivale::server {

class HttpConnection;

using Handler = std::function<void(const HttpRequest &, const ReplyPtr &)>;

// How large a route's request body may be.
enum class BodyLimit { Standard, Upload };

// The server's HTTP/1.1 front: its own connections (see HttpConnection), so
// that every limit holds before a byte of a body is buffered, and a table
// of (method, path pattern) routes. A pattern segment "<id>" matches any one
// path segment and is handed to the handler in HttpRequest::pathParams().
// WebSocket upgrades leave as untouched sockets, through webSocketReady().
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(HttpLimits limits, QObject *parent = nullptr);
    ~HttpServer() override;

    void route(QHttpServerRequest::Method method, const QString &pattern, Handler handler,
        BodyLimit bodyLimit = BodyLimit::Standard);
    // Serve HTTPS (and WSS) with this certificate; before listen().
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // The port listened on, 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);
    const HttpLimits &limits() const { return m_limits; }
    int connectionCount() const { return m_connectionCount; }

    // Answers still being prepared (a handler may answer after it returns).
    int inFlight() const { return m_inFlight; }
    // Stops accepting new connections; requests already read still get answers.
    void stopListening();

signals:
    void idle();
    void webSocketReady(QWebSocket *socket);

private:
    friend class HttpConnection;
    struct Route {
        QHttpServerRequest::Method method;
        QStringList segments;
        Handler handler;
        BodyLimit bodyLimit;
    };
    static bool matches(const QStringList &pattern, const QStringList &path, QStringList *params);
    const Route *findRoute(
        const QString &path, QHttpServerRequest::Method method, QStringList *params, bool *pathKnown) const;

    void acceptPending();
    bool makeRoom(const QHostAddress &address);
    void track(QTcpSocket *socket);
    ReplyPtr makeReply(HttpConnection *connection, quint64 slot, const RequestHead &head);

    // Called by the connections.
    qint64 bodyLimitFor(const RequestHead &head) const;
    void dispatch(const RequestHead &head, const QByteArray &body, HttpConnection *connection, quint64 slot);
    void refuse(HttpConnection *connection, quint64 slot, int status, const QString &message);
    void upgrade(QTcpSocket *socket);

    HttpLimits m_limits;
    QTcpServer *m_listener = nullptr;
    QWebSocketServer m_webSockets;
    QList<Route> m_routes;
    QList<HttpConnection *> m_connections; // oldest first
    QHash<QHostAddress, int> m_perAddress;
    int m_connectionCount = 0;
    int m_inFlight = 0;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace lumivale::server
