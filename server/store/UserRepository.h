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

private:
    Database &m_db;
};

// Trimmed and lower-cased: one account per mailbox however it is typed.
QString normalizedEmail(const QString &email);

} // namespace lumivale::server
