#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace lumivale::server {

struct TokenClaims {
    QString userId; // "sub"
    QString email; // "email"
    qint64 expiresAt = 0; // "exp", seconds since 1970 (UTC)
    // "gen": the account's token generation when issued; raising the
    // account's generation revokes every token issued before.
    qint64 generation = 0;
};

// Bearer tokens: compact JWTs signed with HMAC-SHA256 under the server's own
// key. verify() accepts only a token whose signature this key made (compared
// in constant time), whose header names HS256 and which has not expired.
class TokenService {
public:
    using Clock = std::function<qint64()>; // seconds since 1970 (UTC)

    static constexpr qint64 DefaultLifetimeSeconds = 30LL * 24 * 3600;

    explicit TokenService(
        QByteArray signingKey, qint64 lifetimeSeconds = DefaultLifetimeSeconds, Clock clock = {});

    QString issue(const QString &userId, const QString &email, qint64 generation = 0) const;
    std::optional<TokenClaims> verify(const QString &token) const;
    // A signature of data for another use of this key (such as a cookie):
    // the purpose keeps it from ever standing for a token's signature.
    QByteArray signFor(const QByteArray &purpose, const QByteArray &data) const;

private:
    QByteArray sign(const QByteArray &signingInput) const;
    qint64 now() const;

    QByteArray m_key;
    qint64 m_lifetime;
    Clock m_clock;
};

} // namespace lumivale::server
