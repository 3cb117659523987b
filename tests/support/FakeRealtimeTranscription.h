#pragma once

// A loopback peer that speaks the realtime transcription protocol: it keeps
// the audio each socket appends, and answers each commit with the next of its
// lines, word by word as deltas and then whole as the item's completion. Set
// to hear one word per wordEveryMs of speech, it sends the line's words as
// deltas while the speech arrives, as a service does while someone talks
// (silence adds no words), and the words still owed at the commit. It can
// drop the socket at a given commit instead of answering, or answer a commit
// with an error event.

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <cstdlib>
#include <limits>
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
                auto item = std::make_shared<Item>();
                connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket, item](const QString &text) { onEvent(socket, *item, text); });
                connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/realtime").arg(m_server.serverPort()));
    }

    int wordEveryMs = 0; // 0: every delta waits for the commit
    int dropAtCommit = -1; // 1-based; the socket is aborted instead of answering
    int errorAtCommit = -1; // answered with errorEvent instead
    QJsonObject errorEvent;

    int connections = 0;
    int commits = 0;
    QByteArray authorization;
    QStringList sessionTypes; // the setup event of each socket
    QList<qsizetype> answeredBytes; // the 24 kHz audio of each answered item

private:
    // What one socket has heard since its last commit.
    struct Item {
        QByteArray audio;
        qsizetype speechBytes = 0;
        qsizetype wordsSent = 0;
    };

    static bool isSpeech(const QByteArray &pcm16)
    {
        for (qsizetype i = 0; i + 1 < pcm16.size(); i += 2) {
            if (std::abs(qFromLittleEndian<qint16>(pcm16.constData() + i)) > 1000)
                return true;
        }
        return false;
    }

    void onEvent(QWebSocket *socket, Item &item, const QString &text)
    {
        const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = event.value(u"type").toString();
        if (type.endsWith(u"session.update")) {
            sessionTypes.append(type);
        } else if (type == u"input_audio_buffer.append") {
            const QByteArray audio = QByteArray::fromBase64(event.value(u"audio").toString().toLatin1());
            item.audio += audio;
            if (wordEveryMs > 0) {
                if (isSpeech(audio))
                    item.speechBytes += audio.size();
                // 24 kHz, 16-bit mono: 48 bytes a millisecond.
                const qsizetype heard = item.speechBytes / (48 * qsizetype(wordEveryMs));
                sendWords(socket, item, heard);
            }
        } else if (type == u"input_audio_buffer.clear") {
            item = {};
        } else if (type == u"input_audio_buffer.commit") {
            ++commits;
            if (commits == dropAtCommit)
                return socket->abort();
            if (commits == errorAtCommit)
                return send(socket, errorEvent);
            sendWords(socket, item, std::numeric_limits<qsizetype>::max());
            answeredBytes.append(std::exchange(item, {}).audio.size());
            send(socket,
                { { "type", "conversation.item.input_audio_transcription.completed" },
                    { "item_id", itemId() }, { "transcript", line() } });
            ++m_next;
        }
    }

    // The line of the item being heard.
    QString line() const { return m_lines.value(std::min<qsizetype>(m_next, m_lines.size() - 1)); }
    QString itemId() const { return QStringLiteral("item_%1").arg(m_next + 1); }

    // The line's words up to the given count, those not sent yet, as deltas.
    void sendWords(QWebSocket *socket, Item &item, qsizetype upTo)
    {
        const QStringList words = line().split(u' ', Qt::SkipEmptyParts);
        for (; item.wordsSent < std::min(upTo, words.size()); ++item.wordsSent)
            send(socket,
                { { "type", "conversation.item.input_audio_transcription.delta" }, { "item_id", itemId() },
                    { "delta",
                        (item.wordsSent ? QStringLiteral(" ") : QString()) + words[item.wordsSent] } });
    }

    static void send(QWebSocket *socket, const QJsonObject &event)
    {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer m_server { QStringLiteral("fake transcription"), QWebSocketServer::NonSecureMode };
    QStringList m_lines;
    qsizetype m_next = 0;
};
