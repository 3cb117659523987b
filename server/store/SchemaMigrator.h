#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lumivale::server {

class Database;

struct SchemaStep {
    int version;
    QStringList statements;
    // Run after the shared statements, on that database only: what the two
    // spell differently, such as full-text search.
    QStringList sqliteOnly = {};
    QStringList postgresOnly = {};
};

// Brings a database up to the newest schema version. Each version runs in its
// own transaction together with its row in schema_version, so a version is
// either wholly applied or not at all; a version already recorded is skipped,
// which lets several servers start against one database.
class SchemaMigrator {
public:
    explicit SchemaMigrator(Database &db)
        : m_db(db)
    {
    }

    Status migrate(const QList<SchemaStep> &steps);
    // 0 for an empty database.
    int currentVersion() const;

private:
    Status apply(const SchemaStep &step);

    Database &m_db;
};

// The server's schema, oldest version first.
const QList<SchemaStep> &serverSchema();

} // namespace lumivale::server
