#pragma once

#include "client/api/HttpJsonClient.h"
#include "client/api/SessionOutbox.h"

#include <QObject>
#include <QSet>

namespace lumivale {

// Sends the saves of finished sessions until the portal confirms them.
// Each is in the outbox before it leaves, goes out with its id as the
// "Idempotency-Key" header, and leaves the outbox only on a success status;
// whatever is still there is sent again by sendPending(). A save already on
// its way is never sent twice at once.
class SessionSaveDelivery : public QObject {
    Q_OBJECT
public:
    SessionSaveDelivery(HttpJsonClient &http, SessionOutbox outbox, QObject *parent = nullptr);

    // Keeps the entries, then sends them. A failure to keep one is returned
    // (the entry is sent all the same).
    Status send(const QList<OutboxEntry> &entries, const QString &token);
    void sendPending(const QString &token);
    bool hasPending() const;

signals:
    void delivered(const QString &entryId);
    void failed(const OutboxEntry &entry, const HttpAnswer &answer);

private:
    void deliver(const OutboxEntry &entry, const QString &token);

    HttpJsonClient &m_http;
    SessionOutbox m_outbox;
    QSet<QString> m_onTheirWay;
};

} // namespace lumivale
