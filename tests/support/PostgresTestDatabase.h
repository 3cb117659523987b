/*
 * The constructor creates a randomly named database over a short-lived admin connection, and the
 * destructor drops it over another. A non-empty m_url marks success, so callers check isReady()
 * before using url() and read error() otherwise.
 */
#pragma once

// A fresh, empty PostgreSQL database for one test run, made on the server
// named by $LUMIVALE_TEST_PG_URL and dropped again afterwards. Header-only.

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace lumivale::test {

class PostgresTestDatabase {
public:
    static QString serverUrl()
    {
        return QProcessEnvironment::systemEnvironment().value("LUMIVALE_TEST_PG_URL");
    }

    PostgresTestDatabase()
    {
        const QUrl admin(serverUrl());
        if (!admin.isValid() || admin.host().isEmpty()) {
            m_error = QStringLiteral("LUMIVALE_TEST_PG_URL is not set");
            return;
        }
        // Lower-case hex digits keep the name valid without quotes in the SQL; 14 + 16 = 30
        // characters fit PostgreSQL's 63-byte limit.
        m_name = QStringLiteral("lumivale_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        if (!run(QStringLiteral("CREATE DATABASE %1").arg(m_name)))
            return;
        // Only the path changes, so "/postgres" becomes "/lumivale_test_..." while host, port and
        // credentials stay.
        QUrl url = admin;
        url.setPath(QLatin1Char('/') + m_name);
        m_url = url.toString();
    }

    ~PostgresTestDatabase()
    {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        if (!m_url.isEmpty())
            run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }

    bool isReady() const { return !m_url.isEmpty(); }
    const QString &url() const { return m_url; }
    const QString &error() const { return m_error; }

private:
    bool run(const QString &statement)
    {
        const QUrl admin(serverUrl());
        const QString connection = QStringLiteral("pg-admin-") + QUuid::createUuid().toString();
        bool ok = false;
        {
            // The handle and query must be gone before removeDatabase() below, or Qt warns that
            // the connection is still in use; hence the inner block.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(admin.host());
            db.setPort(admin.port(5432));
            db.setUserName(admin.userName());
            db.setPassword(admin.password());
            // Drops the leading slash: "/postgres" gives "postgres".
            db.setDatabaseName(admin.path().mid(1));
            if (db.open()) {
                QSqlQuery query(db);
                ok = query.exec(statement);
                if (!ok)
                    m_error = query.lastError().text();
                db.close();
            } else {
                m_error = db.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    QString m_name;
    QString m_url;
    QString m_error;
};

} // namespace lumivale::test
