/*
 * Collects each HTTP request until its headers and declared body are complete, records it, then
 * plays back the response set beforehand. One response serves every request until respondWith()
 * replaces it, and only the latest request is kept. Everything runs on signals and timers in the
 * test's own thread, so nothing is served unless the test runs the event loop.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A hand-written HTTP peer on loopback that answers every request with a
// prepared response sent in pieces, a few milliseconds apart, so that the
// client sees a stream split at arbitrary points, or a peer that breaks off.
class FakeOpenAiServer : public QObject {
public:
    struct Response {
        QList<QByteArray> pieces; // written one after the other
        bool closeAfter = true; // drop the connection after the last piece
    };

    FakeOpenAiServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one and baseUrl() reads it back. Several
        // servers can therefore run at once.
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort())); }
    void respondWith(Response response) { m_response = std::move(response); }
    const QByteArray &lastRequest() const { return m_lastRequest; }

    // No Content-Length is sent, so the body ends when the connection closes. Each list entry is a
    // separate write and may stop in the middle of an event.
    static Response sse(
        int status, const QList<QByteArray> &events, const QByteArray &contentType = "text/event-stream")
    {
        Response response;
        response.pieces.append("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType
            + "\r\nConnection: close\r\n\r\n");
        response.pieces += events;
        return response;
    }
    static Response json(int status, const QByteArray &body)
    {
        return { { "HTTP/1.1 " + QByteArray::number(status)
                         + " X\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n",
                     body },
            true };
    }

private:
    void serve(QTcpSocket *socket)
    {
        // A request may arrive over several readyRead signals, so its bytes are kept per
        // connection and freed on disconnect.
        auto *received = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
            delete received;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headerEnd = received->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QByteArray headers = received->left(headerEnd).toLower();
            const qsizetype lengthAt = headers.indexOf("content-length:");
            // 15 is the length of "content-length:". For "content-length: 42" the slice is " 42",
            // which trims to 42. A request without the header counts as having no body.
            const qsizetype length = lengthAt < 0
                ? 0
                : headers.mid(lengthAt + 15, headers.indexOf('\r', lengthAt) - lengthAt - 15)
                      .trimmed()
                      .toLongLong();
            // The 4 covers the blank line after the headers: with headers ending at 100 and a body
            // of 20, 124 bytes are needed.
            if (received->size() < headerEnd + 4 + length)
                return;
            m_lastRequest = *received;
            // Cleared so that a connection left open can carry another request.
            received->clear();
            writePieces(socket, 0);
        });
    }

    void writePieces(QTcpSocket *socket, int index)
    {
        if (index == m_response.pieces.size()) {
            if (m_response.closeAfter)
                socket->disconnectFromHost();
            return;
        }
        socket->write(m_response.pieces.at(index));
        // Pushes this piece out now, so that it does not wait in the buffer and merge with the
        // next one.
        socket->flush();
        // The socket is the timer's context, so a client that goes away ends the chain and no
        // later piece is written to a deleted socket.
        QTimer::singleShot(5, socket, [this, socket, index] { writePieces(socket, index + 1); });
    }

    QTcpServer m_server;
    Response m_response;
    QByteArray m_lastRequest;
};
// Lets a Response be a column of a test table, as addColumn and QFETCH need.
Q_DECLARE_METATYPE(FakeOpenAiServer::Response)
