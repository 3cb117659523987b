/*
 * Carries saves from the outbox to the portal and decides by each answer whether to delete or
 * retry them. send() and sendPending() go through deliver(), which marks the entry in
 * m_onTheirWay; the answer comes back to settle(), which drops the entry or records a pause.
 * scheduleRetry() sets one timer for the earliest pause, and its signal asks the owner to call
 * sendPending() with the token, which no member holds. Pauses live in memory only, so after a
 * restart kept entries are due at once.
 */
#include "client/api/SessionSaveDelivery.h"

#include <QDebug>

#include <algorithm>

namespace lumivale {

namespace {

// Refusals that say "later", not "never".
bool isTemporaryRefusal(int status)
{
    return status == 408 || status == 425 || status == 429;
}

bool isFinalRefusal(const HttpAnswer &answer)
{
    return answer.reached && answer.status >= 400 && answer.status < 500
        && !isTemporaryRefusal(answer.status);
}

std::chrono::milliseconds pauseAfter(int failures)
{
    // The first failure waits 10 s, the second 20 s, the sixth 320 s; the seventh would give 640 s
    // and is cut to 600 s. Limiting the shift to 16 keeps the product from overflowing after many
    // failures. The count must be at least 1.
    const auto doubled = SessionSaveDelivery::firstPause * (1LL << std::min(failures - 1, 16));
    return std::min<std::chrono::milliseconds>(doubled, SessionSaveDelivery::longestPause);
}

} // namespace

SessionSaveDelivery::SessionSaveDelivery(HttpJsonClient &http, SessionOutbox outbox, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_outbox(std::move(outbox))
{
    m_retryTimer.setSingleShot(true);
    // A coarse timer may fire a little early, when sendPending() would still find the pause
    // running.
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &SessionSaveDelivery::retryDue);
}

Status SessionSaveDelivery::send(QList<OutboxEntry> entries, const QString &token)
{
    Status kept;
    // Every entry goes to the outbox before the first is sent. If several cannot be kept, the
    // first failure is returned.
    for (OutboxEntry &entry : entries) {
        entry.account = SessionOutbox::accountOf(token);
        if (!entry.created.isValid())
            entry.created = QDateTime::currentDateTimeUtc();
        const Status added = m_outbox.add(entry);
        if (!added && kept)
            kept = added;
    }
    for (const OutboxEntry &entry : std::as_const(entries))
        deliver(entry, token);
    return kept;
}

void SessionSaveDelivery::sendPending(const QString &token)
{
    const QString account = SessionOutbox::accountOf(token);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (OutboxEntry entry : m_outbox.entries()) {
        // Age is checked before the account, so old entries of other accounts are cleared too.
        if (entry.created.secsTo(now) > std::chrono::seconds(keptFor).count()) {
            qWarning().noquote() << "[SessionOutbox] A session save older than 7 days was dropped:"
                                 << entry.method << entry.url.path();
            drop(entry);
            continue;
        }
        // Entries of earlier versions did not record their account: they were
        // always sent with the stored token, and still are, once.
        if (entry.account.isEmpty() && !token.isEmpty()) {
            entry.account = account;
            (void)m_outbox.add(entry);
        }
        if (token.isEmpty() || entry.account != account || m_onTheirWay.contains(entry.id))
            continue;
        if (const auto pause = m_pauses.constFind(entry.id);
            pause != m_pauses.constEnd() && pause->until > now)
            continue;
        deliver(entry, token);
    }
    scheduleRetry();
}

bool SessionSaveDelivery::hasPending() const
{
    return !m_outbox.entries().isEmpty();
}

void SessionSaveDelivery::portalAnswered()
{
    // The failure count goes with the pause, so the next failure waits 10 s again. Nothing is sent
    // here; that takes a call of sendPending().
    m_pauses.removeIf([](const auto &pause) { return pause->unreached; });
}

void SessionSaveDelivery::forgetAccount(const QString &token)
{
    const QString account = SessionOutbox::accountOf(token);
    for (const OutboxEntry &entry : m_outbox.entries()) {
        if (entry.account != account && !entry.account.isEmpty())
            continue;
        // The mark keeps settle() from planning a retry after a failure, since the file is deleted
        // here already. An entry on its way is not sent again; the answer it awaits is its last.
        m_lastAttempts.insert(entry.id);
        if (!m_onTheirWay.contains(entry.id))
            deliver(entry, token);
        drop(entry);
    }
}

void SessionSaveDelivery::deliver(const OutboxEntry &entry, const QString &token)
{
    m_onTheirWay.insert(entry.id);
    HttpRequest request = HttpRequest::make(entry.method, entry.url, token, entry.body);
    request.extraHeaders = { { "Idempotency-Key", entry.id.toLatin1() } };
    request.deadline = m_deadline;
    m_http.send(request, [this, entry](const HttpAnswer &answer) {
        // Cleared before settle(), because scheduleRetry() passes over entries still on their way
        // and would miss the new pause.
        m_onTheirWay.remove(entry.id);
        settle(entry, answer);
    });
}

void SessionSaveDelivery::settle(const OutboxEntry &entry, const HttpAnswer &answer)
{
    const bool lastAttempt = m_lastAttempts.remove(entry.id);
    if (answer.succeeded()) {
        drop(entry);
        return emit delivered(entry.id);
    }
    emit failed(entry, answer);
    if (lastAttempt)
        return;
    if (isFinalRefusal(answer)) {
        qWarning().noquote() << QStringLiteral("[SessionOutbox] The portal refused a session save (HTTP %1); "
                                               "it will not be sent again:")
                                    .arg(answer.status)
                             << entry.method << entry.url.path();
        return drop(entry);
    }
    // Sending does not remove the pause of an earlier failure, so the count goes on from there.
    Pause &pause = m_pauses[entry.id];
    ++pause.failures;
    pause.unreached = !answer.reached;
    pause.until = QDateTime::currentDateTimeUtc().addMSecs(pauseAfter(pause.failures).count());
    scheduleRetry();
}

void SessionSaveDelivery::drop(const OutboxEntry &entry)
{
    (void)m_outbox.remove(entry.id);
    m_pauses.remove(entry.id);
}

void SessionSaveDelivery::scheduleRetry()
{
    QDateTime earliest;
    for (auto pause = m_pauses.cbegin(); pause != m_pauses.cend(); ++pause) {
        if (!m_onTheirWay.contains(pause.key()) && (!earliest.isValid() || pause->until < earliest))
            earliest = pause->until;
    }
    if (!earliest.isValid())
        return;
    m_retryTimer.start(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(earliest)));
}

} // namespace lumivale
