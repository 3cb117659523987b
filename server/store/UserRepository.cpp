/*
 * Creates, finds, changes and deletes accounts in the users table. Addresses pass through
 * normalizedEmail() both when stored and when looked up, so the two always compare in the same
 * form. Lookups share firstUser(), which depends on the column order of their SELECT statements.
 */
#include "server/store/UserRepository.h"

#include "server/store/RecordStamps.h"
#include "server/store/SqlQuery.h"

namespace lumivale::server {

namespace {

// Expects id, email, password hash and token generation, in that order. A failed query and an
// empty result both come back as no user.
std::optional<UserRow> firstUser(QSqlQuery &q)
{
    if (!execute(q) || !q.next())
        return std::nullopt;
    return UserRow { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
        q.value(3).toLongLong() };
}

} // namespace

QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

Result<UserRow> UserRepository::create(const QString &email, const QString &passwordHash)
{
    // The token generation is left at its default of 0 in the returned row.
    UserRow user { newRecordId(), normalizedEmail(email), passwordHash };
    // Catches the ordinary duplicate before the insert; the check after a failed insert covers an
    // address taken in between.
    if (findByEmail(user.email))
        return Result<UserRow>::failure(AddressTaken);
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("INSERT INTO users (id, email, password_hash, created_at) VALUES (?, ?, ?, ?)"),
        { user.id, user.email, user.passwordHash, recordStamp() });
    if (Status ran = execute(q); !ran) {
        // Two sign-ups racing for one address: the unique index decides.
        if (findByEmail(user.email))
            return Result<UserRow>::failure(AddressTaken);
        return Result<UserRow>::failure(ran.error());
    }
    return user;
}

std::optional<UserRow> UserRepository::findByEmail(const QString &email) const
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT id, email, password_hash, token_generation FROM users WHERE email = ?"),
        { normalizedEmail(email) });
    return firstUser(q);
}

std::optional<UserRow> UserRepository::findById(const QString &id) const
{
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("SELECT id, email, password_hash, token_generation FROM users WHERE id = ?"), { id });
    return firstUser(q);
}

Status UserRepository::setPasswordHash(const QString &id, const QString &passwordHash)
{
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), { passwordHash, id });
    return execute(q);
}

Status UserRepository::revokeTokens(const QString &id)
{
    // The increment happens inside the statement, so two revocations at once each move the
    // generation on and neither overwrites the other.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral("UPDATE users SET token_generation = token_generation + 1 WHERE id = ?"), { id });
    return execute(q);
}

Status UserRepository::remove(const UserRow &user)
{
    // Spelled out rather than left to ON DELETE CASCADE, which SQLite
    // applies only on connections that turned foreign keys on.
    static const QStringList owned = { QStringLiteral("sessions"), QStringLiteral("resumes"),
        QStringLiteral("documents"), QStringLiteral("web_logins"), QStringLiteral("idempotency_keys") };
    // All deletes share one transaction, so a failure part way leaves the account and its rows as
    // they were.
    QSqlDatabase db = m_db.connection();
    if (!db.transaction())
        return Status::failure(QStringLiteral("Cannot start a transaction."));
    auto run = [&](const QString &sql, const QString &value) {
        QSqlQuery q = preparedQuery(m_db, sql, { value });
        return execute(q);
    };
    // Starts as success. The first failure ends the loop and skips the later steps, so its error
    // is the one returned.
    Status done;
    for (const QString &table : owned) {
        // table is one of the constants above, never a caller's text.
        if (done = run(QStringLiteral("DELETE FROM %1 WHERE user_id = ?").arg(table), user.id); !done)
            break;
    }
    // These rows are keyed by the address, not by the user id, which is why the caller passes the
    // whole row.
    if (done)
        done = run(QStringLiteral("DELETE FROM sign_in_events WHERE account = ?"), user.email);
    // Last, after the rows that refer to the account by user_id.
    if (done)
        done = run(QStringLiteral("DELETE FROM users WHERE id = ?"), user.id);
    if (!done || !db.commit()) {
        db.rollback();
        // If done still holds success here, the commit itself failed and needs its own message.
        return done ? Status::failure(QStringLiteral("Cannot commit the deletion.")) : done;
    }
    return {};
}

} // namespace lumivale::server
