#include "server/store/UserRepository.h"

#include "server/store/RecordStamps.h"
#include "server/store/SqlQuery.h"

namespace lumivale::server {

namespace {

std::optional<UserRow> firstUser(QSqlQuery &q)
{
    if (!execute(q) || !q.next())
        return std::nullopt;
    return UserRow { q.value(0).toString(), q.value(1).toString(), q.value(2).toString() };
}

} // namespace

QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

Result<UserRow> UserRepository::create(const QString &email, const QString &passwordHash)
{
    UserRow user { newRecordId(), normalizedEmail(email), passwordHash };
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
    QSqlQuery q
        = preparedQuery(m_db, QStringLiteral("SELECT id, email, password_hash FROM users WHERE email = ?"),
            { normalizedEmail(email) });
    return firstUser(q);
}

std::optional<UserRow> UserRepository::findById(const QString &id) const
{
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("SELECT id, email, password_hash FROM users WHERE id = ?"), { id });
    return firstUser(q);
}

} // namespace lumivale::server
