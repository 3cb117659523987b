#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

namespace lumivale::server {

class Database;

struct WebLogin {
    QString cookie; // the browser's secret; only its hash is stored
    QString userId;
    QString csrfToken; // echoed by every form of this sign-in
};

// Browser sign-ins of the portal pages, kept in the database so that any
// server sharing it recognises them.
class WebLoginRepository {
public:
    static constexpr qint64 LifetimeSeconds = 7LL * 24 * 3600;

    explicit WebLoginRepository(Database &db)
        : m_db(db)
    {
    }

    // Stores a sign-in whose secrets the caller drew; expired ones go first.
    Status add(const WebLogin &login);
    std::optional<WebLogin> find(const QString &cookie) const;
    void remove(const QString &cookie);
    void removeAllOf(const QString &userId);

private:
    Database &m_db;
};

} // namespace lumivale::server
