#pragma once

// A loopback peer that speaks the realtime transcription protocol: it keeps
// the audio each socket appends, and answers each commit with the next of its
// lines, word by word as deltas and then whole as the item's completion. It
// can drop the socket at a given commit instead of answering, or answer a
// commit with an error event.

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

class FakeRealtimeTranscription : public QObject {
public:
    explicit FakeRealtimeTranscription(QStringList lines)
        : m_lines(std::move(lines))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                ++connections;
                authorization = socket->request().rawHeader("Authorization");
                // Owned by the connection, which goes with the socket, however it goes.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket, buffer](const QString &text) { onEvent(socket, *buffer, text); });
                connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/realtime").arg(m_server.serverPort()));
    }

    int dropAtCommit = -1; // 1-based; the socket is aborted instead of answering
    int errorAtCommit = -1; // answered with errorEvent instead
    QJsonObject errorEvent;

    int connections = 0;
    int commits = 0;
    QByteArray authorization;
    QStringList sessionTypes; // the setup event of each socket
    QList<qsizetype> answeredBytes; // the 24 kHz audio of each answered item

private:
    void onEvent(QWebSocket *socket, QByteArray &buffer, const QString &text)
    {
        const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = event.value(u"type").toString();
        if (type.endsWith(u"session.update")) {
            sessionTypes.append(type);
        } else if (type == u"input_audio_buffer.append") {
            buffer += QByteArray::fromBase64(event.value(u"audio").toString().toLatin1());
        } else if (type == u"input_audio_buffer.clear") {
            buffer.clear();
        } else if (type == u"input_audio_buffer.commit") {
            ++commits;
            if (commits == dropAtCommit)
                return socket->abort();
            if (commits == errorAtCommit)
                return send(socket, errorEvent);
            const QString item = QStringLiteral("item_%1").arg(commits);
            answeredBytes.append(std::exchange(buffer, {}).size());
            const QString line = m_lines.value(std::min<qsizetype>(m_next++, m_lines.size() - 1));
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < words.size(); ++i)
                send(socket,
                    { { "type", "conversation.item.input_audio_transcription.delta" }, { "item_id", item },
                        { "delta", (i ? QStringLiteral(" ") : QString()) + words[i] } });
            send(socket,
                { { "type", "conversation.item.input_audio_transcription.completed" }, { "item_id", item },
                    { "transcript", line } });
        }
    }

    static void send(QWebSocket *socket, const QJsonObject &event)
    {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer m_server { QStringLiteral("fake transcription"), QWebSocketServer::NonSecureMode };
    QStringList m_lines;
    qsizetype m_next = 0;
};
