#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumivale::server {

class Database;

struct StoredReply {
    QString fingerprint; // hash of the method, path and body it answered
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Answers remembered per (user, Idempotency-Key) for a day, so that a retried
// request gets the first answer again instead of acting twice.
class IdempotencyRepository {
public:
    static constexpr qint64 RetentionSeconds = 24 * 3600;

    explicit IdempotencyRepository(Database &db)
        : m_db(db)
    {
    }

    std::optional<StoredReply> find(const QString &userId, const QString &key) const;
    void store(const QString &userId, const QString &key, const StoredReply &reply);

private:
    Database &m_db;
};

} // namespace lumivale::server
