/*
 * Serves canned answers from timers on two loopback ports, plain HTTP parsed by hand and a
 * WebSocket, on the owner's event loop. An HTTP request is collected in serve until it is whole,
 * then goes to transcribe or to complete, which sends its tokens one timer at a time. On the
 * WebSocket, stream turns audio messages into deltas and commits into completed items. Transcribed
 * words come from the caller's function, not from the audio. Both servers share the counters, and
 * all WebSockets share one record of the words already sent.
 */
#pragma once

// OpenAI-compatible speech-to-text and chat completions on loopback with
// fixed latencies: a transcription answers sttMs after its request has
// arrived whole; a completion streams its first token llmFirstMs after its
// request, then one token every llmTokenMs. It counts requests, and the ones
// the caller broke off before the answer was complete. It also speaks the
// realtime transcription protocol on a WebSocket: while audio comes in it
// sends the words heard by then as deltas (every streamDeltaMs), and each
// commit is completed sttMs after it with the words heard since the last
// completed item (a commit counts as a speech-to-text request).

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

namespace lumivale::bench {

class FakeProviders : public QObject {
public:
    // With the defaults a completion's first token leaves 250 ms after the request, the twelfth at
    // about 250 + 11 * 20 = 470 ms and the end mark at about 490 ms.
    struct Latencies {
        int sttMs = 300;
        int llmFirstMs = 250;
        int llmTokenMs = 20;
        int llmTokens = 12;
        int streamDeltaMs = 200;
    };
    // The aborted counts cover HTTP requests; a WebSocket closed before its commit is completed
    // does not add to them.
    struct Counts {
        int sttRequests = 0;
        int sttAborted = 0;
        int llmRequests = 0;
        int llmAborted = 0;
        QList<qint64> sttAt, llmAt; // when each request arrived, on the caller's clock
    };
    // The words heard by now, for a transcription.
    using Heard = std::function<QString()>;
    using Clock = std::function<qint64()>;

    // Both functions are called later from socket and timer events, so whatever they refer to has
    // to outlive this object.
    FakeProviders(Latencies latencies, Heard heard, Clock clock)
        : m_latencies(latencies)
        , m_heard(std::move(heard))
        , m_clock(std::move(clock))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // No port is named, so the system picks a free one and baseUrl reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_stream, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = m_stream.nextPendingConnection())
                stream(socket);
        });
        m_stream.listen(QHostAddress::LocalHost);
    }

    QUrl streamUrl() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/realtime").arg(m_stream.serverPort()));
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort())); }
    const Counts &counts() const { return m_counts; }

private:
    void serve(QTcpSocket *socket)
    {
        // The buffer belongs to the connection and is freed when it ends. The answered flag is
        // shared instead, since the answer timers and the disconnect handlers both hold it.
        auto *received = new QByteArray;
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
            delete received;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, answered] {
            // A request may come in pieces, so each arrival is added and the handler returns until
            // first the blank line and then the whole body are there.
            received->append(socket->readAll());
            const qsizetype headerEnd = received->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QByteArray head = received->left(headerEnd);
            // Header names are case-insensitive, so the search runs on a lower-case copy.
            const QByteArray lower = head.toLower();
            const qsizetype lengthAt = lower.indexOf("content-length:");
            // 15 is the length of "content-length:". Without that header the body counts as empty.
            const qsizetype length = lengthAt < 0
                ? 0
                : lower.mid(lengthAt + 15, lower.indexOf('\r', lengthAt) - lengthAt - 15)
                      .trimmed()
                      .toLongLong();
            // The 4 is the blank line after the headers: with headers ending at 200 and a length
            // of 1000, the request is whole at 1204 bytes.
            if (received->size() < headerEnd + 4 + length)
                return;
            const QByteArray requestLine = head.left(head.indexOf("\r\n"));
            received->clear();
            if (requestLine.contains("/audio/transcriptions"))
                transcribe(socket, answered);
            else if (requestLine.contains("/chat/completions"))
                complete(socket, answered);
            else
                socket->disconnectFromHost();
        });
    }

    void transcribe(QTcpSocket *socket, const std::shared_ptr<bool> &answered)
    {
        ++m_counts.sttRequests;
        m_counts.sttAt.append(m_clock());
        // The flag is set before this side closes the connection, so a disconnect that finds it
        // false came before the answer.
        connect(socket, &QTcpSocket::disconnected, this, [this, answered] {
            if (!*answered)
                ++m_counts.sttAborted;
        });
        // The socket is the timer's context, so once it is deleted after a disconnect the answer
        // is dropped. The words are asked for when the timer fires, so they include those heard
        // during the delay.
        QTimer::singleShot(m_latencies.sttMs, socket, [this, socket, answered] {
            const QByteArray body
                = QJsonDocument(QJsonObject { { "text", m_heard() } }).toJson(QJsonDocument::Compact);
            *answered = true;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    void complete(QTcpSocket *socket, const std::shared_ptr<bool> &answered)
    {
        ++m_counts.llmRequests;
        m_counts.llmAt.append(m_clock());
        connect(socket, &QTcpSocket::disconnected, this, [this, answered] {
            if (!*answered)
                ++m_counts.llmAborted;
        });
        QTimer::singleShot(m_latencies.llmFirstMs, socket, [this, socket, answered] {
            // The headers wait for the first token's time as well, so the client sees nothing at
            // all before llmFirstMs.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
            streamToken(socket, answered, 0);
        });
    }

    // Sends one token and sets a timer for the next, until index reaches llmTokens. With 3 tokens
    // that is "Answer", " word1", " word2", then the end mark. If the caller breaks off, the timer
    // goes with the socket and answered stays false, which counts as aborted.
    void streamToken(QTcpSocket *socket, const std::shared_ptr<bool> &answered, int index)
    {
        if (index == m_latencies.llmTokens) {
            *answered = true;
            socket->write("data: [DONE]\n\n");
            socket->disconnectFromHost();
            return;
        }
        const QString piece = index == 0 ? QStringLiteral("Answer") : QStringLiteral(" word%1").arg(index);
        const QJsonObject chunk { { "choices",
            QJsonArray {
                QJsonObject { { "index", 0 }, { "delta", QJsonObject { { "content", piece } } } } } } };
        socket->write("data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n");
        socket->flush();
        QTimer::singleShot(m_latencies.llmTokenMs, socket,
            [this, socket, answered, index] { streamToken(socket, answered, index + 1); });
    }

    void stream(QWebSocket *socket)
    {
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString &text) {
            const QString type = QJsonDocument::fromJson(text.toUtf8()).object().value(u"type").toString();
            if (type == u"input_audio_buffer.append") {
                // The first audio message finds the timer invalid and passes at once; later ones
                // are ignored until streamDeltaMs has gone by. Their audio is not read, they just
                // pace the deltas.
                if (m_sinceDelta.isValid() && m_sinceDelta.elapsed() < m_latencies.streamDeltaMs)
                    return;
                m_sinceDelta.start();
                const QString words = unfinished();
                // A delta can only add to what was sent: after "tell me", "tell me about" gives "
                // about". If the words did not grow or no longer start the same way, nothing is
                // sent.
                if (words.size() > m_deltaSent.size() && words.startsWith(m_deltaSent)) {
                    send(socket,
                        { { "type", "conversation.item.input_audio_transcription.delta" },
                            { "delta", words.mid(m_deltaSent.size()) } });
                    m_deltaSent = words;
                }
            } else if (type == u"input_audio_buffer.commit") {
                ++m_counts.sttRequests;
                m_counts.sttAt.append(m_clock());
                QTimer::singleShot(m_latencies.sttMs, socket, [this, socket] {
                    // Read after the delay, so words heard since the commit are in this item too.
                    const QString words = unfinished();
                    // Kept untrimmed, since it has to match the start of the heard line later; the
                    // transcript sent is trimmed.
                    m_done += words;
                    m_deltaSent.clear();
                    send(socket,
                        { { "type", "conversation.item.input_audio_transcription.completed" },
                            { "transcript", words.trimmed() } });
                });
            }
        });
    }

    // The words heard since the last completed item of the same line.
    QString unfinished()
    {
        // With "a b" completed and "a b c" heard, " c" is left. A line that does not start with
        // the completed words is taken as a new one, so the record is cleared and the whole line
        // returned.
        const QString heard = m_heard();
        if (!m_done.isEmpty() && heard.startsWith(m_done))
            return heard.mid(m_done.size());
        m_done.clear();
        return heard;
    }

    static void send(QWebSocket *socket, const QJsonObject &event)
    {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer m_stream { QStringLiteral("bench transcription"), QWebSocketServer::NonSecureMode };
    QElapsedTimer m_sinceDelta;
    QString m_done; // the line's words already completed
    QString m_deltaSent; // of the current item
    Latencies m_latencies;
    Heard m_heard;
    Clock m_clock;
    QTcpServer m_server;
    Counts m_counts;
};

} // namespace lumivale::bench
