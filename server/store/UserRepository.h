#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

namespace lumivale::server {

class Database;

struct UserRow {
    QString id;
    QString email;
    QString passwordHash; // Argon2id string; never the password
    qint64 tokenGeneration = 0; // tokens issued under an older one are revoked
};

class UserRepository {
public:
    explicit UserRepository(Database &db)
        : m_db(db)
    {
    }

    // The failure of create() when the address is taken.
    static inline const QString AddressTaken
        = QStringLiteral("An account with this e-mail address already exists.");

    // Fails with AddressTaken when the address is taken (addresses compare
    // case-insensitively), else with the database's error.
    Result<UserRow> create(const QString &email, const QString &passwordHash);
    std::optional<UserRow> findByEmail(const QString &email) const;
    std::optional<UserRow> findById(const QString &id) const;

    Status setPasswordHash(const QString &id, const QString &passwordHash);
    // Revokes every token issued so far by moving the account's generation on.
    Status revokeTokens(const QString &id);
    // The account and everything it owns: sessions, resumes, documents,
    // sign-ins, replay records and its sign-in history.
    Status remove(const UserRow &user);

private:
    Database &m_db;
};

// Trimmed and lower-cased: one account per mailbox however it is typed.
QString normalizedEmail(const QString &email);

} // namespace lumivale::server
