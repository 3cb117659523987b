/*
 * Turns rows of sign_in_events into waiting times. Failed sign-ins and account creations are
 * stored as one row each, and a wait is worked out by counting the rows of the last hour, so the
 * object itself holds no counters. The record methods write rows; waitSeconds and
 * creationWaitSeconds only read, so the caller must report each outcome for later waits to reflect
 * it.
 */
#include "server/store/LoginThrottle.h"

#include "server/store/SqlQuery.h"

#include <QDateTime>

#include <algorithm>

namespace lumivale::server {

namespace {

const QString Failure = QStringLiteral("failure");
const QString Creation = QStringLiteral("creation");

} // namespace

LoginThrottle::LoginThrottle(Database &db, int accountsPerAddressPerHour, Clock clock)
    : m_db(db)
    , m_accountsPerAddressPerHour(accountsPerAddressPerHour)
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
    // The shift is held to 20 to stay inside qint64; 2^20 is already far above MaxDelaySeconds, so
    // this limit does not change a result. With 3 free attempts, 5 failures give 4 seconds and 13
    // give 1024, cut to 900.
    const int exponent = std::min(failures - freeAttempts, 20);
    return std::min<qint64>(qint64(1) << exponent, MaxDelaySeconds);
}

LoginThrottle::Count LoginThrottle::count(
    const QString &kind, const QString &column, const QString &value, const QString &device) const
{
    // column is one of ours, never a client's text.
    QString sql = QStringLiteral("SELECT COUNT(*), MIN(happened_at), MAX(happened_at) FROM sign_in_events"
                                 " WHERE kind = ? AND %1 = ? AND happened_at > ?")
                      .arg(column);
    if (!device.isEmpty())
        sql += QStringLiteral(" AND device = ?");
    // The device placeholder comes last in the SQL, so its value is bound after these three.
    QSqlQuery q = preparedQuery(m_db, sql, { kind, value, now() - WindowSeconds });
    if (!device.isEmpty())
        q.addBindValue(device);
    if (!execute(q) || !q.next())
        return {};
    return { q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toLongLong() };
}

qint64 LoginThrottle::waitAfter(const Count &failures, int freeAttempts) const
{
    return std::max<qint64>(0, failures.latest + delayAfter(failures.events, freeAttempts) - now());
}

qint64 LoginThrottle::waitSeconds(const SignInAttempt &attempt) const
{
    const qint64 account = waitAfter(
        count(Failure, QStringLiteral("account"), attempt.account, attempt.device), FreeAccountAttempts);
    const qint64 address
        = waitAfter(count(Failure, QStringLiteral("address"), attempt.address), FreeAddressAttempts);
    return std::max(account, address);
}

void LoginThrottle::record(const QString &kind, const SignInAttempt &attempt)
{
    QSqlQuery prune = preparedQuery(
        m_db, QStringLiteral("DELETE FROM sign_in_events WHERE happened_at <= ?"), { now() - WindowSeconds });
    executeLogged(prune);
    QSqlQuery insert = preparedQuery(m_db,
        QStringLiteral("INSERT INTO sign_in_events (kind, account, address, device, happened_at)"
                       " VALUES (?, ?, ?, ?, ?)"),
        { kind, attempt.account, attempt.address, attempt.device, now() });
    executeLogged(insert);
}

void LoginThrottle::recordFailure(const SignInAttempt &attempt)
{
    record(Failure, attempt);
}

void LoginThrottle::recordSuccess(const SignInAttempt &attempt)
{
    // The device <> '' test keeps an empty device from matching other clients' failures that were
    // stored with an empty device too.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("DELETE FROM sign_in_events WHERE kind = ? AND account = ? AND (address = ? OR"
                       " (device <> '' AND device = ?))"),
        { Failure, attempt.account, attempt.address, attempt.device });
    executeLogged(q);
}

qint64 LoginThrottle::creationWaitSeconds(const QString &address) const
{
    const Count created = count(Creation, QStringLiteral("address"), address);
    if (created.events < m_accountsPerAddressPerHour)
        return 0;
    // At the limit, room opens when the oldest creation leaves the window: one made 3000 seconds
    // ago gives 600. The floor of 1 covers a clock that ticks on after count ran.
    return std::max<qint64>(1, created.earliest + WindowSeconds - now());
}

void LoginThrottle::recordCreation(const QString &address)
{
    record(Creation, { {}, address, {} });
}

} // namespace lumivale::server
