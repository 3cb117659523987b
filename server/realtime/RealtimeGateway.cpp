/*
 * Admits realtime sockets and keeps track of them by account. accept() checks the socket's state,
 * path, token and session in that order, and a socket that fails is closed without ever getting a
 * ClientConnection. One that passes is counted for its user, which may close that user's oldest
 * sockets, and is then handed to a new connection object. The per-user lists hold guarded
 * pointers, so they never keep a socket alive.
 */
#include "server/realtime/RealtimeGateway.h"

#include "server/auth/TokenCheck.h"
#include "server/http/LogField.h"
#include "server/realtime/ClientConnection.h"
#include "server/realtime/GroundingPrompt.h"
#include "server/realtime/SocketClosing.h"
#include "server/store/SessionRepository.h"
#include "server/store/StoryRepository.h"

#include <QDebug>
#include <QUrlQuery>
#include <QWebSocket>

namespace lumivale::server {

namespace {

QString queryValue(const QUrlQuery &query, const QString &key)
{
    // Percent-escapes are fully decoded, so "%20" arrives as a space. A missing key gives an empty
    // string, which the optional parameters treat as not given.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

RealtimeGateway::RealtimeGateway(const TokenCheck &tokens, SessionRepository &sessions,
    StoryRepository &stories, LanguageModel &model, SpeechToText &speech, int maxSocketsPerUser,
    qint64 maxSendQueueBytes, TurnSettings turns, QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_sessions(sessions)
    , m_stories(stories)
    , m_model(model)
    , m_speech(speech)
    , m_maxSocketsPerUser(maxSocketsPerUser)
    , m_maxSendQueueBytes(maxSendQueueBytes)
    , m_turns(turns)
{
}

RealtimeGateway::~RealtimeGateway() = default;

int RealtimeGateway::connectionCount() const
{
    return m_connections;
}

void RealtimeGateway::accept(QWebSocket *socket)
{
    socket->setParent(this);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // Gone during the handshake: no disconnected() will come to clean up.
        socket->deleteLater();
        return;
    }
    // Both limits are needed, since a message may come in one frame or in several. They sit above
    // the limit in parseClientMessage(): an ASCII text of 13 MiB gets through here and is ignored
    // there, while one of 17 MiB is stopped by the socket.
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);

    const QUrl url = socket->requestUrl();
    if (url.path() != u"/ws") {
        closeAndForget(socket, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unknown path"));
        return;
    }
    const QUrlQuery query(url);
    // Checked before the session is looked up, so a client without a valid token never reaches the
    // session store.
    const std::optional<TokenClaims> claims = m_tokens.verify(queryValue(query, QStringLiteral("token")));
    if (!claims)
        return refuse(socket, protocol::CloseCode::InvalidToken, QStringLiteral("Invalid or expired token"));

    ConnectionContext context;
    context.language = queryValue(query, QStringLiteral("language")).trimmed();
    // The account's own stories only, looked up as each question comes.
    context.stories = [&stories = m_stories, userId = claims->userId](const QString &question) {
        // A failed lookup is logged and gives an empty list, so the answer goes ahead without
        // stories.
        const auto found = stories.relevant(userId, question, kMaxGroundingStories);
        if (!found)
            qWarning().noquote() << "[Lumivale Server] Stories could not be looked up:" << found.error();
        return found ? *found : QList<StoryRow> {};
    };
    const QString sessionId = queryValue(query, QStringLiteral("session_id"));
    // Without an id the session stays empty, and the connection works without its grounding.
    if (!sessionId.isEmpty()) {
        std::optional<SessionRecordRow> session = m_sessions.findById(sessionId);
        // An unknown id closes like another user's session: permanent for the
        // client, and it tells nobody which ids exist.
        if (!session || session->userId != claims->userId)
            return refuse(
                socket, protocol::CloseCode::SessionForbidden, QStringLiteral("Session not available"));
        if (session->isCompleted())
            return refuse(
                socket, protocol::CloseCode::SessionCompleted, QStringLiteral("Session already completed"));
        context.session = std::move(*session);
    }

    qInfo().noquote() << "[Lumivale Server] Realtime connection opened: user" << claims->userId << "session"
                      << (sessionId.isEmpty() ? QStringLiteral("-") : sessionId) << "device"
                      << logField(queryValue(query, QStringLiteral("device_name")), 64);
    admit(claims->userId, socket);
    auto *connection = new ClientConnection(
        socket, std::move(context), m_model, m_speech, m_maxSendQueueBytes, m_turns, this);
    ++m_connections;
    // Lowered when the connection object is destroyed, not when closing begins, so
    // connectionCount() may still include one that is on its way out.
    connect(connection, &QObject::destroyed, this, [this] { --m_connections; });
}

void RealtimeGateway::admit(const QString &userId, QWebSocket *socket)
{
    QList<QPointer<QWebSocket>> &sockets = m_socketsByUser[userId];
    // Sockets that are gone or already closing must not count, or a reconnecting client would push
    // out its own live sockets.
    sockets.removeIf([](const QPointer<QWebSocket> &s) {
        return s.isNull() || s->state() != QAbstractSocket::ConnectedState;
    });
    // With a limit of 4 and four live sockets, one is closed and three stay, so the new one makes
    // four again. New sockets are appended at the end, which keeps the first entry the oldest.
    while (sockets.size() >= m_maxSocketsPerUser) {
        QWebSocket *oldest = sockets.takeFirst();
        qInfo().noquote() << "[Lumivale Server] Realtime connection closed: user" << userId
                          << "opened more than" << m_maxSocketsPerUser << "sockets";
        closeSocket(oldest, QWebSocketProtocol::CloseCode(quint16(protocol::CloseCode::Replaced)),
            QStringLiteral("Too many connections for this account; the oldest was closed"));
    }
    sockets.append(socket);
    // QPointers are already cleared when destroyed() is emitted, so the null check finds this
    // socket. An emptied list is erased, so that accounts no longer connected leave no entry in
    // the hash.
    connect(socket, &QObject::destroyed, this, [this, userId] {
        auto found = m_socketsByUser.find(userId);
        // find() is used because operator[] would create the entry again.
        if (found == m_socketsByUser.end())
            return;
        found->removeIf([](const QPointer<QWebSocket> &s) { return s.isNull(); });
        if (found->isEmpty())
            m_socketsByUser.erase(found);
    });
}

void RealtimeGateway::closeAllOf(const QString &userId)
{
    // Copied: a socket closing here may leave the account's list meanwhile.
    const QList<QPointer<QWebSocket>> sockets = m_socketsByUser.value(userId);
    for (const QPointer<QWebSocket> &socket : sockets) {
        // Checked for each socket in turn, since an entry may be null or already closing by the
        // time its turn comes.
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            closeSocket(socket, QWebSocketProtocol::CloseCode(quint16(protocol::CloseCode::InvalidToken)),
                QStringLiteral("Signed out everywhere"));
    }
}

void RealtimeGateway::refuse(QWebSocket *socket, protocol::CloseCode code, const QString &reason)
{
    qInfo().noquote() << "[Lumivale Server] Realtime connection refused:" << quint16(code) << reason;
    closeAndForget(socket, QWebSocketProtocol::CloseCode(quint16(code)), reason);
}

void RealtimeGateway::closeAndForget(
    QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // A refused socket has no connection object to delete it, so it deletes itself. The handler is
    // connected before closing, so that a disconnect during the call is not missed.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    closeSocket(socket, code, reason);
}

} // namespace lumivale::server
