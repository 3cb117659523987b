#include "server/store/LoginThrottle.h"

#include "server/store/SqlQuery.h"

#include <QDateTime>

#include <algorithm>

namespace lumivale::server {

LoginThrottle::LoginThrottle(Database &db, Clock clock)
    : m_db(db)
    , m_clock(std::move(clock))
{
}

qint64 LoginThrottle::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

qint64 LoginThrottle::delayAfter(int failures, int freeAttempts)
{
    if (failures <= freeAttempts)
        return 0;
    const int exponent = std::min(failures - freeAttempts, 20);
    return std::min<qint64>(qint64(1) << exponent, MaxDelaySeconds);
}

qint64 LoginThrottle::waitSeconds(const QString &subject) const
{
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("SELECT blocked_until FROM login_failures WHERE subject = ?"), { subject });
    if (!execute(q) || !q.next())
        return 0;
    return std::max<qint64>(0, q.value(0).toLongLong() - now());
}

void LoginThrottle::recordFailure(const QString &subject, int freeAttempts)
{
    QSqlQuery read = preparedQuery(
        m_db, QStringLiteral("SELECT failures FROM login_failures WHERE subject = ?"), { subject });
    const bool known = execute(read) && read.next();
    const int failures = (known ? read.value(0).toInt() : 0) + 1;
    const qint64 blockedUntil = now() + delayAfter(failures, freeAttempts);
    QSqlQuery write = known ? preparedQuery(m_db,
                          QStringLiteral("UPDATE login_failures SET failures = ?, blocked_until = ?"
                                         " WHERE subject = ?"),
                          { failures, blockedUntil, subject })
                            : preparedQuery(m_db,
                                QStringLiteral("INSERT INTO login_failures (failures, blocked_until,"
                                               " subject) VALUES (?, ?, ?)"),
                                { failures, blockedUntil, subject });
    execute(write);
}

void LoginThrottle::clear(const QString &subject)
{
    QSqlQuery q
        = preparedQuery(m_db, QStringLiteral("DELETE FROM login_failures WHERE subject = ?"), { subject });
    execute(q);
}

} // namespace lumivale::server
