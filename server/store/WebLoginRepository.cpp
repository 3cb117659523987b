/*
 * Stores browser sign-ins under a hash of their cookie and looks them up by hashing the cookie a
 * browser presents. Expiry is enforced when reading, so an outdated row is useless even before
 * add() clears it away.
 */
#include "server/store/WebLoginRepository.h"

#include "server/store/SqlQuery.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace lumivale::server {

namespace {

// The same hash must be used for storing, finding and removing; changing it would orphan the
// sign-ins already stored.
QString cookieHash(const QString &cookie)
{
    return QString::fromLatin1(QCryptographicHash::hash(cookie.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

Status WebLoginRepository::add(const WebLogin &login)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSqlQuery expired
        = preparedQuery(m_db, QStringLiteral("DELETE FROM web_logins WHERE expires_at < ?"), { now });
    // A failed clean-up is only logged and does not stop the new sign-in.
    executeLogged(expired);

    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral(
            "INSERT INTO web_logins (cookie_hash, user_id, csrf_token, expires_at) VALUES (?, ?, ?, ?)"),
        { cookieHash(login.cookie), login.userId, login.csrfToken, now + LifetimeSeconds });
    return execute(q);
}

std::optional<WebLogin> WebLoginRepository::find(const QString &cookie) const
{
    if (cookie.isEmpty())
        return std::nullopt;
    // A sign-in still counts in the second it expires; the clean-up in add() uses the matching
    // strict comparison.
    QSqlQuery q = preparedQuery(m_db,
        QStringLiteral(
            "SELECT user_id, csrf_token FROM web_logins WHERE cookie_hash = ? AND expires_at >= ?"),
        { cookieHash(cookie), QDateTime::currentSecsSinceEpoch() });
    if (!execute(q) || !q.next())
        return std::nullopt;
    // The cookie comes from the caller, since the table holds only its hash.
    return WebLogin { cookie, q.value(0).toString(), q.value(1).toString() };
}

void WebLoginRepository::remove(const QString &cookie)
{
    QSqlQuery q = preparedQuery(
        m_db, QStringLiteral("DELETE FROM web_logins WHERE cookie_hash = ?"), { cookieHash(cookie) });
    executeLogged(q);
}

void WebLoginRepository::removeAllOf(const QString &userId)
{
    QSqlQuery q = preparedQuery(m_db, QStringLiteral("DELETE FROM web_logins WHERE user_id = ?"), { userId });
    executeLogged(q);
}

} // namespace lumivale::server
