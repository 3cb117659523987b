#include "client/api/SessionSaveDelivery.h"

namespace lumivale {

SessionSaveDelivery::SessionSaveDelivery(HttpJsonClient &http, SessionOutbox outbox, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_outbox(std::move(outbox))
{
}

Status SessionSaveDelivery::send(const QList<OutboxEntry> &entries, const QString &token)
{
    Status kept;
    for (const OutboxEntry &entry : entries) {
        const Status added = m_outbox.add(entry);
        if (!added && kept)
            kept = added;
    }
    for (const OutboxEntry &entry : entries)
        deliver(entry, token);
    return kept;
}

void SessionSaveDelivery::sendPending(const QString &token)
{
    for (const OutboxEntry &entry : m_outbox.entries()) {
        if (!m_onTheirWay.contains(entry.id))
            deliver(entry, token);
    }
}

bool SessionSaveDelivery::hasPending() const
{
    return !m_outbox.entries().isEmpty();
}

void SessionSaveDelivery::deliver(const OutboxEntry &entry, const QString &token)
{
    m_onTheirWay.insert(entry.id);
    HttpRequest request = HttpRequest::make(entry.method, entry.url, token, entry.body);
    request.extraHeaders = { { "Idempotency-Key", entry.id.toLatin1() } };
    m_http.send(request, [this, entry](const HttpAnswer &answer) {
        m_onTheirWay.remove(entry.id);
        if (!answer.succeeded())
            return emit failed(entry, answer);
        m_outbox.remove(entry.id);
        emit delivered(entry.id);
    });
}

} // namespace lumivale
