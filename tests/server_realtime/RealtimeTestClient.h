#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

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
    void sendFrames(quint8 channel, const QByteArray &pcm)
    {
        constexpr qsizetype kFrameBytes = 4096;
        for (qsizetype at = 0; at < pcm.size(); at += kFrameBytes)
            socket.sendBinaryMessage(char(channel) + pcm.mid(at, kFrameBytes));
    }
    void sendJson(const QJsonObject &object)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    QWebSocket socket;
    QList<QJsonObject> received;
};
