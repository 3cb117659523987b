#pragma once

#include "client/api/HttpJsonClient.h"
#include "client/api/OrderedJsonObject.h"
#include "client/api/SessionSaveDelivery.h"
#include "client/config/ServiceAddresses.h"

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
// portal, with their reading rules and failure handling. Results arrive as
// signals; no request blocks, none fails to its caller.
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

    // Is the token still good? Only a clear no says it is not: an answer of
    // 200 whose "valid" is not true, or a 401 or 403. Anything else (no
    // answer within tokenCheckDeadline, a 5xx, a 408, 429, an answer that is
    // not JSON) is no answer, and the token is kept.
    Q_INVOKABLE void verifyToken(const QString &token);
    // The sessions still to be held.
    Q_INVOKABLE void fetchSessions(const QString &token);
    // A new session; fields as named by the creation form; token empty = the stored one.
    Q_INVOKABLE void createSession(const QVariantMap &fields, const QString &token = {});
    // One session, with defaults for what the portal left out, or none when
    // the fetch failed. Each call gets its own answer, exactly once: the
    // portal's answer need not echo the id (the record then carries the one
    // asked for), and a portal that never answers fails at the deadline.
    using SessionFetched = std::function<void(const std::optional<QVariantMap> &record)>;
    void fetchSession(const QString &sessionId, const QString &token, SessionFetched done);
    Q_INVOKABLE void deleteSession(const QString &sessionId, const QString &token);
    // The save and the notes request at the end of a live HUD. Each suggestion is a QAEntry
    // (question, answer, timestamp, sourceType).
    Q_INVOKABLE void completeLiveSession(const QString &sessionId, const QString &token, qint64 elapsedMs,
        const QString &transcript, const QVariantList &suggestions);
    // The save and the notes request at the end of a practice session.
    Q_INVOKABLE void completePracticeSession(
        const QString &sessionId, const QString &token, qint64 elapsedMs, const QString &transcript);
    // The user's resumes and documents; token empty = the stored one.
    Q_INVOKABLE void fetchResumes(const QString &token = {});
    Q_INVOKABLE void fetchDocuments(const QString &token = {});
    // Practice questions; atPracticeStart decides whether an unreachable service is logged.
    Q_INVOKABLE void generateQuestions(const QString &jobTitle, const QString &token, bool atPracticeStart);
    Q_INVOKABLE void evaluateResponse(const QString &jobTitle, const QString &questionText,
        const QString &candidateResponse, const QString &token);
    Q_INVOKABLE void fetchIdealAnswer(
        const QString &jobTitle, const QString &questionText, const QString &token);
    // A spoken practice answer (16 kHz 16-bit mono samples) as text; token empty = the stored one.
    // done gets the text, or none and the answer that came instead (not reached: the service is
    // down; status 503: it has no speech provider).
    using TranscriptionDone
        = std::function<void(const std::optional<QString> &text, const HttpAnswer &answer)>;
    void transcribePracticeAudio(const QByteArray &pcm, const QString &token, TranscriptionDone done);

    // Whether this program ended the session: the portal may list it as
    // pending until its save arrives, but it cannot be launched again.
    bool hasEnded(const QString &sessionId) const { return m_endedSessions.contains(sessionId); }

    Q_INVOKABLE void retryPendingSaves();
    // The account of this token signs out (or another signs in over it).
    void forgetAccount(const QString &token);

signals:
    // `answered`: the service said yes or no (else the token is trusted and
    // `valid` is true); `email`: the account the service names for a valid token.
    void tokenVerified(bool valid, const QString &token, const QString &email, bool answered);
    void sessionsFetched(const QVariantList &sessions);
    // No list came: an error status, no answer or an unreadable one. The reason is for the user.
    void sessionsFetchFailed(const QString &reason);
    // sessionId is empty when the portal's answer named none.
    void sessionCreated(const QString &sessionId);
    void sessionCreationFailed(const QString &message);
    void resumesFetched(const QVariantList &resumes, const QString &preselectedId);
    void documentsFetched(const QVariantList &documents, const QString &preselectedId);
    void questionsGenerated(const QStringList &questions);
    // The current questions stay.
    void questionGenerationFailed();
    void responseEvaluated(const QVariantMap &evaluation);
    // The screen shows its built-in evaluation.
    void evaluationFailed(const QString &reason);
    void idealAnswerReceived(const QString &idealAnswer);
    // showFallback: the service could not be reached, so the built-in ideal
    // answer is shown; otherwise none is.
    void idealAnswerFailed(bool showFallback);
    // A pending save was confirmed by the portal and left the outbox.
    void pendingSaveDelivered(const QString &entryId);
    // A live or practice session was ended here (its save is on its way).
    void sessionEnded(const QString &sessionId);

private:
    void send(HttpRequest request, std::function<void(const HttpAnswer &)> done);
    void completeSession(
        const QString &sessionId, const QString &token, OrderedJsonObject completion, const QString &origin);
    void logSaveFailure(const OutboxEntry &entry, const HttpAnswer &answer) const;
    void fetchList(const QString &token, const QString &path, const QString &arrayKey, const QString &label,
        void (ApiClient::*fetched)(const QVariantList &, const QString &),
        QString (*preselect)(const QJsonArray &));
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
