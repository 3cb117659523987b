#pragma once

#include <QObject>
#include <QSqlDriver>
#include <QString>

namespace lumivale::server {

class Database;

// Tells every server on the database that an account signed out everywhere,
// so that each closes the account's realtime sockets it holds. On PostgreSQL
// the news travels as a NOTIFY carrying only the account's id; on SQLite
// there is one process, and it is told directly.
class SignOutBroadcast : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String Channel { "lumivale_sign_out" };

    // Subscribes on PostgreSQL; a failure is logged and leaves this server
    // hearing only its own sign-outs.
    explicit SignOutBroadcast(Database &db, QObject *parent = nullptr);

    // This server signs userId out: tells this server's listeners at once,
    // and the other servers through the database.
    void publish(const QString &userId);

signals:
    void signedOut(const QString &userId);

private:
    void receive(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload);

    Database &m_db;
};

} // namespace lumivale::server
