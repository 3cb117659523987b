#pragma once

#include "server/http/HttpReply.h"
#include "server/http/HttpRequest.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumivale::server {

using Handler = std::function<void(const HttpRequest &, const ReplyPtr &)>;

// The server's HTTP front: a table of (method, path pattern) routes. A
// pattern segment "<id>" matches any one path segment and is handed to the
// handler in HttpRequest::pathParams(). WebSocket upgrades are passed on by
// QAbstractHttpServer's own signal.
class HttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit HttpServer(QObject *parent = nullptr);

    void route(QHttpServerRequest::Method method, const QString &pattern, Handler handler);

    // Answers still being prepared (a handler may answer after it returns).
    int inFlight() const { return m_inFlight; }
    // Stops accepting new connections; requests already read still get answers.
    void stopListening();

signals:
    void idle();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QStringList segments;
        Handler handler;
    };
    static bool matches(const QStringList &pattern, const QStringList &path, QStringList *params);
    ReplyPtr makeReply(const QHttpServerRequest &request, QTcpSocket *socket);

    QList<Route> m_routes;
    int m_inFlight = 0;
};

} // namespace lumivale::server
