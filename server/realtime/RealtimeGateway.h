#pragma once

#include "protocol/CloseCodes.h"
#include "server/config/TurnSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketProtocol>

class QWebSocket;

namespace lumivale::server {

class TokenCheck;
class SessionRepository;
class StoryRepository;
class LanguageModel;
class SpeechToText;

// The realtime socket "/ws". Each accepted socket is checked (path, token,
// session) and then served by its own small connection object; the gateway
// keeps no state beyond its open connections.
class RealtimeGateway : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxSocketsPerUser = 4;
    static constexpr qint64 kDefaultMaxSendQueueBytes = 1 << 20;

    RealtimeGateway(const TokenCheck &tokens, SessionRepository &sessions, StoryRepository &stories,
        LanguageModel &model, SpeechToText &speech, int maxSocketsPerUser = kDefaultMaxSocketsPerUser,
        qint64 maxSendQueueBytes = kDefaultMaxSendQueueBytes, TurnSettings turns = {},
        QObject *parent = nullptr);
    ~RealtimeGateway() override;

    // Takes ownership of a socket whose opening handshake is done (from
    // QAbstractHttpServer::nextPendingWebSocketConnection() or a QWebSocketServer).
    void accept(QWebSocket *socket);
    int connectionCount() const;
    // Closes every socket of the account as holding a revoked token (4001).
    void closeAllOf(const QString &userId);

    static constexpr quint64 kMaxIncomingMessageBytes = 16 << 20;

private:
    void refuse(QWebSocket *socket, protocol::CloseCode code, const QString &reason);
    // Counts socket as one of userId's, closing that account's oldest ones beyond the limit.
    void admit(const QString &userId, QWebSocket *socket);
    static void closeAndForget(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason);

    const TokenCheck &m_tokens;
    SessionRepository &m_sessions;
    StoryRepository &m_stories;
    LanguageModel &m_model;
    SpeechToText &m_speech;
    int m_connections = 0;
    int m_maxSocketsPerUser;
    qint64 m_maxSendQueueBytes;
    TurnSettings m_turns;
    QHash<QString, QList<QPointer<QWebSocket>>> m_socketsByUser; // oldest first
};

} // namespace lumivale::server
