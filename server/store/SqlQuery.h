#pragma once

#include "core/Result.h"
#include "server/store/Database.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace lumivale::server {

// A prepared statement with its values bound in order: the only way the
// repositories put a value into SQL.
inline QSqlQuery preparedQuery(const Database &db, const QString &sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query(db.connection());
    query.prepare(sql);
    for (const QVariant &value : values) {
        // A null QString would be stored as SQL NULL; only nullableText()
        // asks for that. Every other text is stored as text, even when empty.
        const bool nullText = !value.isNull() && value.metaType() == QMetaType::fromType<QString>()
            && value.toString().isNull();
        query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
    }
    return query;
}

inline Status execute(QSqlQuery &query)
{
    if (!query.exec())
        return Status::failure(QStringLiteral("Database error: %1").arg(query.lastError().text()));
    return {};
}

// For bookkeeping writes whose failure must not fail the request that made
// them (pruning, throttle and replay records): the failure is logged instead.
inline void executeLogged(QSqlQuery &query)
{
    const Status done = execute(query);
    if (!done)
        qWarning().noquote() << "[Lumivale Server]" << done.error();
}

// NULL for an absent optional text.
inline QVariant nullableText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::QString));
}

inline std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace lumivale::server
