#pragma once

#include "client/api/HttpJsonClient.h"
#include "client/api/OrderedJsonObject.h"
#include "client/api/SessionSaveDelivery.h"
#include "client/config/ServiceAddresses.h"
#include "core/Result.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QQmlEngine;
class QJSEngine;

namespace lumivale {

// Every request the interface makes to the assistant service and the web
// portal, with their reading rules and failure handling. Each request answers
// its caller alone; no request blocks, none fails to its caller.
//
// Ending a session goes through a durable outbox: the save and the notes
// request are written to disk before they are sent and removed only when
// the portal confirms them, and each carries an "Idempotency-Key" header
// (and the same "idempotency_key" in its body) so that a retry cannot
// create a second record. A save goes only with the token it was made with.
// Pending saves are retried by retryPendingSaves() (called at start-up),
// whenever another request reaches the portal, and when a pause after a
// failure ends; a sign-out sends its account's saves once more and forgets them.
class ApiClient : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl apiBaseUrl READ apiBaseUrl CONSTANT)
    Q_PROPERTY(QUrl wsUrl READ wsUrl CONSTANT)
    Q_PROPERTY(QUrl webBaseUrl READ webBaseUrl CONSTANT)
    Q_PROPERTY(QUrl webAuthUrl READ webAuthUrl CONSTANT)
    Q_PROPERTY(QUrl demoVideoUrl READ demoVideoUrl CONSTANT)
public:
    // The stored token, for requests that fall back to it.
    using StoredToken = std::function<std::optional<QString>()>;

    ApiClient(ServiceAddresses addresses, QNetworkAccessManager *network, SessionOutbox outbox,
        StoredToken storedToken, QObject *parent = nullptr);

    static ApiClient *create(QQmlEngine *, QJSEngine *);

    // For the reads a screen waits on: the token check, a link's session.
    static constexpr std::chrono::seconds tokenCheckDeadline { 10 };
    // Replaces tokenCheckDeadline and SessionSaveDelivery::defaultDeadline
    // for the requests sent from now on (tests shorten them).
    void setDeadlines(std::chrono::milliseconds tokenCheck, std::chrono::milliseconds saves);

    QUrl apiBaseUrl() const { return m_addresses.apiBaseUrl; }
    QUrl wsUrl() const { return m_addresses.wsUrl; }
    QUrl webBaseUrl() const { return m_addresses.webBaseUrl; }
    QUrl webAuthUrl() const { return m_addresses.webAuthUrl(); }
    QUrl demoVideoUrl() const { return m_addresses.demoVideoUrl; }

    // Every request below answers its own caller, exactly once, through `done`,
    // later, from the event loop. `context` (never null) is the caller's
    // lifetime: once it is destroyed its answers are dropped. Requests still
    // on their way when this client is destroyed are never answered.

    // Is the token still good? Only a clear no says it is not: an answer of
    // 200 whose "valid" is not true, or a 401 or 403. Anything else (no
    // answer within tokenCheckDeadline, a 5xx, a 408, 429, an answer that is
    // not JSON) is no answer, and the token is kept.
    struct TokenVerdict {
        // False only when the service said no.
        bool valid = true;
        // The account the service names for a valid token.
        QString email;
        // The service said yes or no; else the token is trusted.
        bool answered = false;
    };
    using TokenVerified = std::function<void(const TokenVerdict &)>;
    void verifyToken(const QString &token, QObject *context, TokenVerified done);
    // The sessions still to be held, or why no list came (an error status, no
    // answer or an unreadable one), for the user.
    using SessionsFetched = std::function<void(const Result<QVariantList> &sessions)>;
    void fetchSessions(const QString &token, QObject *context, SessionsFetched done);
    // A new session; fields as named by the creation form; token empty = the
    // stored one. Its id (empty when the portal's answer named none), or the
    // message for the user.
    using SessionCreated = std::function<void(const Result<QString> &sessionId)>;
    void createSession(
        const QVariantMap &fields, const QString &token, QObject *context, SessionCreated done);
    // One session, with defaults for what the portal left out, or none when
    // the fetch failed. The portal's answer need not echo the id (the record
    // then carries the one asked for), and a portal that never answers fails
    // at the deadline.
    using SessionFetched = std::function<void(const std::optional<QVariantMap> &record)>;
    void fetchSession(const QString &sessionId, const QString &token, QObject *context, SessionFetched done);
    Q_INVOKABLE void deleteSession(const QString &sessionId, const QString &token);
    // The save and the notes request at the end of a live HUD. Each suggestion is a QAEntry
    // (question, answer, timestamp, sourceType).
    Q_INVOKABLE void completeLiveSession(const QString &sessionId, const QString &token, qint64 elapsedMs,
        const QString &transcript, const QVariantList &suggestions);
    // The save and the notes request at the end of a practice session.
    Q_INVOKABLE void completePracticeSession(
        const QString &sessionId, const QString &token, qint64 elapsedMs, const QString &transcript);
    // The user's resumes or documents and the one to preselect; token empty =
    // the stored one. A failed fetch gives an empty list.
    using ListFetched = std::function<void(const QVariantList &items, const QString &preselectedId)>;
    void fetchResumes(const QString &token, QObject *context, ListFetched done);
    void fetchDocuments(const QString &token, QObject *context, ListFetched done);
    // Practice questions, or none: the current ones stay. atPracticeStart
    // decides whether an unreachable service is logged.
    using QuestionsGenerated = std::function<void(const std::optional<QStringList> &questions)>;
    void generateQuestions(const QString &jobTitle, const QString &token, bool atPracticeStart,
        QObject *context, QuestionsGenerated done);
    // The evaluation, or why there is none (the screen then shows its own).
    using ResponseEvaluated = std::function<void(const Result<QVariantMap> &evaluation)>;
    void evaluateResponse(const QString &jobTitle, const QString &questionText,
        const QString &candidateResponse, const QString &token, QObject *context, ResponseEvaluated done);
    struct IdealAnswer {
        std::optional<QString> text;
        // With no text: the service could not be reached, so the built-in
        // ideal answer is shown; otherwise none is.
        bool showFallback = false;
    };
    using IdealAnswerFetched = std::function<void(const IdealAnswer &)>;
    void fetchIdealAnswer(const QString &jobTitle, const QString &questionText, const QString &token,
        QObject *context, IdealAnswerFetched done);
    // A spoken practice answer (16 kHz 16-bit mono samples) as text; token empty = the stored one.
    // done gets the text, or none and the answer that came instead (not reached: the service is
    // down; status 503: it has no speech provider).
    using TranscriptionDone
        = std::function<void(const std::optional<QString> &text, const HttpAnswer &answer)>;
    void transcribePracticeAudio(
        const QByteArray &pcm, const QString &token, QObject *context, TranscriptionDone done);

    // Whether this program ended the session: the portal may list it as
    // pending until its save arrives, but it cannot be launched again.
    bool hasEnded(const QString &sessionId) const { return m_endedSessions.contains(sessionId); }

    Q_INVOKABLE void retryPendingSaves();
    // The account of this token signs out (or another signs in over it).
    void forgetAccount(const QString &token);

signals:
    // A pending save was confirmed by the portal and left the outbox.
    void pendingSaveDelivered(const QString &entryId);
    // A live or practice session was ended here (its save is on its way).
    void sessionEnded(const QString &sessionId);

private:
    void send(HttpRequest request, std::function<void(const HttpAnswer &)> done);
    // done, to be called only while context lives.
    template <typename Done> static Done toCaller(QObject *context, Done done);
    void completeSession(
        const QString &sessionId, const QString &token, OrderedJsonObject completion, const QString &origin);
    void logSaveFailure(const OutboxEntry &entry, const HttpAnswer &answer) const;
    void fetchList(const QString &token, const QString &path, const QString &arrayKey, const QString &label,
        QString (*preselect)(const QJsonArray &), QObject *context, ListFetched done);
    QString tokenOrStored(const QString &token) const;
    QUrl webUrl(const QString &path) const;
    QUrl apiUrl(const QString &path) const;
    bool isPortal(const QUrl &url) const;

    ServiceAddresses m_addresses;
    HttpJsonClient m_http;
    StoredToken m_storedToken;
    SessionSaveDelivery m_saves;
    std::chrono::milliseconds m_tokenCheckDeadline { tokenCheckDeadline };
    QSet<QString> m_endedSessions;
};

} // namespace lumivale
