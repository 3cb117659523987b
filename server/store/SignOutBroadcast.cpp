#include "server/store/SignOutBroadcast.h"

#include "server/store/Database.h"
#include "server/store/SqlQuery.h"

#include <QDebug>
#include <QSqlError>
#include <QUuid>

namespace lumivale::server {

namespace {

// Account ids are UUIDs written without braces, in lower case. Anything else
// on the channel names no account and must not close anything.
bool isAccountId(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    return !id.isNull() && id.toString(QUuid::WithoutBraces) == text;
}

} // namespace

SignOutBroadcast::SignOutBroadcast(Database &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    if (!m_db.isPostgres())
        return;
    QSqlDriver *driver = m_db.connection().driver();
    if (!driver || !driver->subscribeToNotification(Channel)) {
        const QString why = driver ? driver->lastError().text() : QStringLiteral("no driver");
        qWarning().noquote() << "[Lumivale Server] Cannot listen for sign-outs on the database:" << why;
        qWarning().noquote() << "[Lumivale Server] \"Sign out everywhere\" closes only this server's"
                                " realtime sockets, not those held by other servers on the same database.";
        return;
    }
    connect(driver, &QSqlDriver::notification, this, &SignOutBroadcast::receive);
}

void SignOutBroadcast::publish(const QString &userId)
{
    emit signedOut(userId);
    if (!m_db.isPostgres())
        return;
    QSqlQuery notify
        = preparedQuery(m_db, QStringLiteral("SELECT pg_notify(?, ?)"), { QString(Channel), userId });
    if (const Status sent = execute(notify); !sent)
        qWarning().noquote() << "[Lumivale Server] Other servers were not told of a sign-out:"
                             << sent.error();
}

void SignOutBroadcast::receive(
    const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload)
{
    // Our own notice comes back too: publish() has already told this server,
    // and closing again could catch a socket opened since with a new token.
    if (name != Channel || source == QSqlDriver::SelfSource)
        return;
    const QString userId = payload.toString();
    if (!isAccountId(userId)) {
        qWarning().noquote() << "[Lumivale Server] Ignored a sign-out notice that names no account.";
        return;
    }
    emit signedOut(userId);
}

} // namespace lumivale::server
