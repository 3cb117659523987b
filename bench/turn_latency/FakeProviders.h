#pragma once

// OpenAI-compatible speech-to-text and chat completions on loopback with
// fixed latencies: a transcription answers sttMs after its request has
// arrived whole; a completion streams its first token llmFirstMs after its
// request, then one token every llmTokenMs. It counts requests, and the ones
// the caller broke off before the answer was complete.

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

#include <functional>
#include <memory>

namespace lumivale::bench {

class FakeProviders : public QObject {
public:
    struct Latencies {
        int sttMs = 300;
        int llmFirstMs = 250;
        int llmTokenMs = 20;
        int llmTokens = 12;
    };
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

    FakeProviders(Latencies latencies, Heard heard, Clock clock)
        : m_latencies(latencies)
        , m_heard(std::move(heard))
        , m_clock(std::move(clock))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort())); }
    const Counts &counts() const { return m_counts; }

private:
    void serve(QTcpSocket *socket)
    {
        auto *received = new QByteArray;
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
            delete received;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, answered] {
            received->append(socket->readAll());
            const qsizetype headerEnd = received->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QByteArray head = received->left(headerEnd);
            const QByteArray lower = head.toLower();
            const qsizetype lengthAt = lower.indexOf("content-length:");
            const qsizetype length = lengthAt < 0
                ? 0
                : lower.mid(lengthAt + 15, lower.indexOf('\r', lengthAt) - lengthAt - 15)
                      .trimmed()
                      .toLongLong();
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
        connect(socket, &QTcpSocket::disconnected, this, [this, answered] {
            if (!*answered)
                ++m_counts.sttAborted;
        });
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
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
            streamToken(socket, answered, 0);
        });
    }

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

    Latencies m_latencies;
    Heard m_heard;
    Clock m_clock;
    QTcpServer m_server;
    Counts m_counts;
};

} // namespace lumivale::bench
