#pragma once

#include "core/Result.h"

#include <QSqlDatabase>
#include <QString>

namespace lumivale::server {

// The server's one database connection: a SQLite file, or a PostgreSQL
// server given as "postgresql://user[:password]@host[:port]/dbname". The
// same SQL serves both. The connection belongs to the thread that opened it;
// every repository uses it from that thread only.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // target: a postgresql:// or postgres:// URL, or a SQLite file path.
    Status open(const QString &target);
    void close();

    QSqlDatabase connection() const;
    bool isPostgres() const { return m_postgres; }

private:
    QString m_connectionName;
    bool m_postgres = false;
};

} // namespace lumivale::server
