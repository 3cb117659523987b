#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>

// An HTTP/1.1 server on loopback that records every request exactly as it
// arrived (method, target, headers, body bytes) and answers what the test
// scripts. A plain socket server, so that nothing is normalised on the way.
class RecordingHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    };

    struct Response {
        int status = 200;
        QByteArray body = "{}";
        // Keep the connection open and answer only when answerHeld() says so.
        bool hold = false;
        // Extra header lines, each ending in "\r\n".
        QByteArray headers = {};
    };

    using Responder = std::function<Response(const Request &)>;

    explicit RecordingHttpServer(quint16 port = 0)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    // A loopback port where nothing listens (for a portal that is down).
    static quint16 unusedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }
    static QUrl urlFor(quint16 port) { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url() const { return urlFor(port()); }

    void respondWith(Responder responder) { m_responder = std::move(responder); }
    void respondWith(int status, const QByteArray &body)
    {
        m_responder = [status, body](const Request &) { return Response { status, body, false }; };
    }

    const QList<Request> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

    // The requests held so far, oldest first, answered or not.
    qsizetype heldCount() const { return m_held.size(); }
    // Answers the i-th held request now.
    void answerHeld(qsizetype i, const Response &response)
    {
        if (QTcpSocket *socket = m_held.at(i))
            write(socket, response);
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            while (takeRequest(socket, *buffer)) { }
        });
    }

    // Parses one complete request off the front of the buffer and answers it.
    bool takeRequest(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.header("content-length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return false;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        m_requests.append(request);
        const Response response = m_responder ? m_responder(request) : Response {};
        if (response.hold) {
            m_held.append(socket);
            return true;
        }
        write(socket, response);
        return true;
    }

    static void write(QTcpSocket *socket, const Response &response)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(response.status)
            + " Scripted\r\n"
              "Content-Type: application/json\r\n"
              "Content-Length: "
            + QByteArray::number(response.body.size())
            + "\r\n"
              "Connection: close\r\n"
            + response.headers + "\r\n" + response.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Responder m_responder;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
};
