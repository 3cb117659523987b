#pragma once

#include "protocol/AudioFrame.h"
#include "protocol/RealtimeMessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>
#include <QtEndian>

#include <vector>

// One client socket of the realtime protocol and everything the server sent it.
class RealtimeTestClient : public QObject {
public:
    explicit RealtimeTestClient(const QUrl &url)
    {
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket.open(url);
    }
    bool waitConnected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    // Connected, and told first what the service can do; that greeting is
    // taken out of received, which then holds what came after it.
    bool waitGreeted()
    {
        if (!waitFor(QStringLiteral("capabilities")))
            return false;
        if (received.first().value(u"type").toString() != u"capabilities")
            return false;
        greeting = received.takeFirst();
        return true;
    }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
    bool waitFor(const QString &type, int count = 1, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return ofType(type).size() >= count; }, timeoutMs);
    }
    QList<QJsonObject> ofType(const QString &type) const
    {
        QList<QJsonObject> matching;
        for (const QJsonObject &message : received)
            if (message.value(u"type").toString() == type)
                matching.append(message);
        return matching;
    }
    QStringList types() const
    {
        QStringList list;
        for (const QJsonObject &message : received)
            list.append(message.value(u"type").toString());
        return list;
    }
    QString answer() const
    {
        QString text;
        for (const QJsonObject &message : ofType(QStringLiteral("llm_token")))
            text += message.value(u"token").toString();
        return text;
    }
    // 16-bit PCM cut into frames of 2048 samples (128 ms), as the HUD sends them.
    void sendFrames(lumivale::protocol::Channel channel, const QByteArray &pcm)
    {
        constexpr qsizetype kFrameBytes = 4096;
        for (qsizetype at = 0; at < pcm.size(); at += kFrameBytes) {
            const QByteArray piece = pcm.mid(at, kFrameBytes);
            std::vector<std::int16_t> samples(size_t(piece.size() / 2));
            qFromLittleEndian<qint16>(piece.constData(), qsizetype(samples.size()), samples.data());
            socket.sendBinaryMessage(lumivale::protocol::encodeFrame(channel, samples));
        }
    }
    void send(const lumivale::protocol::ClientMessage &message)
    {
        socket.sendTextMessage(lumivale::protocol::encode(message));
    }
    // Raw JSON, for what the protocol would never write.
    void sendJson(const QJsonObject &object)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    QWebSocket socket;
    QList<QJsonObject> received;
    QJsonObject greeting;
};
