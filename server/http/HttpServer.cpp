#include "server/http/HttpServer.h"

#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

namespace lumivale::server {

namespace {

QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method))).toUpper();
}

} // namespace

HttpServer::HttpServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

void HttpServer::route(QHttpServerRequest::Method method, const QString &pattern, Handler handler)
{
    m_routes.append({ method, segmentsOf(pattern), std::move(handler) });
}

void HttpServer::stopListening()
{
    for (QTcpServer *server : servers())
        server->close();
}

bool HttpServer::matches(const QStringList &pattern, const QStringList &path, QStringList *params)
{
    if (pattern.size() != path.size())
        return false;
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

ReplyPtr HttpServer::makeReply(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ++m_inFlight;
    // A reply may outlive the server (a model answering after a forced stop).
    return std::make_shared<HttpReply>(makeResponder(request, socket), methodName(request.method()),
        request.url().path(), [server = QPointer<HttpServer>(this)] {
            if (server && --server->m_inFlight == 0)
                emit server->idle();
        });
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Qt 6.4 offers a WebSocket upgrade to the routes before it hands the
    // socket to newWebSocketConnection: an answer here would precede the
    // handshake on the wire and break it.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    const QStringList path = segmentsOf(request.url().path(QUrl::FullyDecoded));
    bool pathKnown = false;
    for (const Route &route : std::as_const(m_routes)) {
        QStringList params;
        if (!matches(route.segments, path, &params))
            continue;
        pathKnown = true;
        if (route.method != request.method())
            continue;
        route.handler(HttpRequest(request, params), makeReply(request, socket));
        return true;
    }
    const ReplyPtr reply = makeReply(request, socket);
    if (pathKnown)
        reply->error(405, QStringLiteral("Method not allowed."));
    else
        reply->error(404, QStringLiteral("Not found."));
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeReply(request, socket)->error(404, QStringLiteral("Not found."));
}

} // namespace lumivale::server
