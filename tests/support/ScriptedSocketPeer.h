/*
 * Runs a plain WebSocket server on loopback so that a test can play the server's part. accept()
 * logs an incoming socket with its URL and time, then either closes it with the refusal code or
 * makes it the current client, to which send(), close() and drop() speak. Connections and messages
 * arrive as signals, so the records change while the event loop runs. Wait for hasClient() before
 * speaking, since those three use the client pointer directly.
 */
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

// The far end of a realtime socket, on loopback, driven by the test: it
// records every connection attempt and every message the client sends, and
// can speak, close with a code or drop the connection.
class ScriptedSocketPeer : public QObject {
public:
    struct Attempt {
        QUrl url;
        // Milliseconds since this peer was built; the difference of two attempts is the client's
        // retry delay.
        qint64 atMs = 0;
    };

    explicit ScriptedSocketPeer(QObject *parent = nullptr)
        : QObject(parent)
        , m_server(QStringLiteral("scripted peer"), QWebSocketServer::NonSecureMode)
    {
        m_clock.start();
        connect(&m_server, &QWebSocketServer::newConnection, this, &ScriptedSocketPeer::accept);
        // No port is given, so the system picks a free one and wsUrl() reads it back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString wsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server.serverPort()); }
    // Connections are accepted and then closed at once with this code, until reset to 0.
    void refuseWith(int closeCode) { m_refuseCode = closeCode; }

    const QList<Attempt> &attempts() const { return m_attempts; }
    // Needs at least one recorded attempt, as does lastRawQuery().
    QUrlQuery lastQuery() const { return QUrlQuery(m_attempts.last().url); }
    QString lastRawQuery() const { return m_attempts.last().url.query(QUrl::FullyEncoded); }
    const QStringList &texts() const { return m_texts; }
    const QList<QByteArray> &frames() const { return m_frames; }
    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    int openClients() const { return m_openClients; }

    void send(const QString &json) { m_client->sendTextMessage(json); }
    void close(int code, const QString &reason = {})
    {
        m_client->close(QWebSocketProtocol::CloseCode(code), reason);
    }
    // A lost connection: the client sees 1006.
    void drop() { m_client->abort(); }
    // Attempts, the open count and the refusal code stay as they are.
    void clearRecords()
    {
        m_texts.clear();
        m_frames.clear();
    }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            m_attempts.append({ socket->requestUrl(), m_clock.elapsed() });
            ++m_openClients;
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                --m_openClients;
                socket->deleteLater();
            });
            if (m_refuseCode != 0) {
                socket->close(QWebSocketProtocol::CloseCode(m_refuseCode));
                continue;
            }
            // A newer connection takes over as current client; messages from an older open one
            // still land in the same lists.
            m_client = socket;
            connect(socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { m_texts.append(text); });
            connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &frame) { m_frames.append(frame); });
        }
    }

    QWebSocketServer m_server;
    QElapsedTimer m_clock;
    QPointer<QWebSocket> m_client;
    QList<Attempt> m_attempts;
    QStringList m_texts;
    QList<QByteArray> m_frames;
    int m_refuseCode = 0;
    int m_openClients = 0;
};
