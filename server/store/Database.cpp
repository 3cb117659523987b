#include "server/store/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace lumivale::server {

namespace {

bool isPostgresUrl(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://"))
        || target.startsWith(QLatin1String("postgres://"));
}

} // namespace

Database::~Database()
{
    close();
}

Status Database::open(const QString &target)
{
    close();
    m_postgres = isPostgresUrl(target);
    m_connectionName = QStringLiteral("lumivale-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_postgres ? "QPSQL" : "QSQLITE", m_connectionName);

    if (m_postgres) {
        const QUrl url(target);
        db.setHostName(url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setUserName(url.userName(QUrl::FullyDecoded));
        db.setPassword(url.password(QUrl::FullyDecoded));
        db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
        // Query items (sslmode=require, connect_timeout=5, ...) are libpq options.
        QStringList options;
        for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            options.append(key + QLatin1Char('=') + value);
        db.setConnectOptions(options.join(QLatin1Char(';')));
    } else {
        db.setDatabaseName(target);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }

    if (!db.open()) {
        const QString why = db.lastError().text();
        close();
        // Never echo the URL: it may carry a password.
        return Status::failure(QStringLiteral("Cannot open the database: %1").arg(why));
    }
    if (!m_postgres) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // With WAL this still survives any crash of the process; it keeps a
        // write from holding the event loop (and the realtime sockets) for
        // an fsync each time.
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return {};
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

} // namespace lumivale::server
