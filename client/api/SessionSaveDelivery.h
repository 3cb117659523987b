#pragma once

#include "client/api/HttpJsonClient.h"
#include "client/api/SessionOutbox.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>

namespace lumivale {

// Sends the saves of finished sessions until the portal confirms them.
// Each is in the outbox before it leaves, goes out with its id as the
// "Idempotency-Key" header, and only ever with the token of the account that
// made it. What happens to it then depends on the answer:
//   - a success status: it leaves the outbox;
//   - a refusal (4xx other than 408, 425 and 429): it can never succeed, so
//     it leaves the outbox with a log line;
//   - no answer, 5xx, 408, 425 or 429: it stays, and is tried again after a
//     pause that doubles from 10 s up to 10 min (retryDue() says when); a
//     pause after no answer at all ends as soon as the portal answers again;
//   - nothing moving for `deadline` (30 s unless set): it counts as no answer;
//     without that a portal that takes the request and never answers would
//     hold the save "on its way", never to be sent again;
//   - older than 7 days: it is dropped, with a log line.
// A save already on its way is never sent twice at once.
class SessionSaveDelivery : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds firstPause { 10 };
    static constexpr std::chrono::minutes longestPause { 10 };
    static constexpr std::chrono::hours keptFor { 24 * 7 };
    static constexpr std::chrono::seconds defaultDeadline { 30 };

    SessionSaveDelivery(HttpJsonClient &http, SessionOutbox outbox, QObject *parent = nullptr);

    // Keeps the entries as the token's account's, then sends them. A failure
    // to keep one is returned (the entry is sent all the same).
    Status send(QList<OutboxEntry> entries, const QString &token);
    // Sends the token's account's entries that are not pausing.
    void sendPending(const QString &token);
    bool hasPending() const;
    // For saves sent from now on.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    // Another request got an answer from the portal: saves that found it
    // unreachable need not wait out their pause.
    void portalAnswered();
    // At sign-out: sends the token's account's entries one last time and
    // deletes them from disk at once, whatever the answers.
    void forgetAccount(const QString &token);

signals:
    void delivered(const QString &entryId);
    void failed(const OutboxEntry &entry, const HttpAnswer &answer);
    // A pause has ended: sendPending() has entries to send.
    void retryDue();

private:
    struct Pause {
        int failures = 0;
        QDateTime until;
        bool unreached = false;
    };

    void deliver(const OutboxEntry &entry, const QString &token);
    void settle(const OutboxEntry &entry, const HttpAnswer &answer);
    void drop(const OutboxEntry &entry);
    void scheduleRetry();

    HttpJsonClient &m_http;
    SessionOutbox m_outbox;
    QSet<QString> m_onTheirWay;
    QSet<QString> m_lastAttempts;
    QHash<QString, Pause> m_pauses;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_deadline { defaultDeadline };
};

} // namespace lumivale
