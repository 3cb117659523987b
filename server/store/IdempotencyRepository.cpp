#include "server/store/IdempotencyRepository.h"

#include "server/store/SqlQuery.h"

#include <QDateTime>

namespace lumivale::server {

std::optional<StoredReply> IdempotencyRepository::find(const QString &userId, const QString &key) const
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT fingerprint, status, content_type, body FROM idempotency_keys"
                       " WHERE user_id = ? AND idem_key = ? AND created_at >= ?"),
        { userId, key, QDateTime::currentSecsSinceEpoch() - RetentionSeconds });
    if (!execute(q) || !q.next())
        return std::nullopt;
    return StoredReply { q.value(0).toString(), q.value(1).toInt(), q.value(2).toString().toUtf8(),
        q.value(3).toString().toUtf8() };
}

void IdempotencyRepository::store(const QString &userId, const QString &key, const StoredReply &reply)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSqlQuery old = preparedQuery(m_db,
        QStringLiteral("DELETE FROM idempotency_keys WHERE created_at < ?"
                       " OR (user_id = ? AND idem_key = ?)"),
        { now - RetentionSeconds, userId, key });
    executeLogged(old);
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("INSERT INTO idempotency_keys (user_id, idem_key, fingerprint, status,"
                       " content_type, body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { userId, key, reply.fingerprint, reply.status, QString::fromUtf8(reply.contentType),
            QString::fromUtf8(reply.body), now });
    executeLogged(q);
}

} // namespace lumivale::server
