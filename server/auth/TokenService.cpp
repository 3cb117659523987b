/*
 * Issues and verifies signed tokens of three base64url parts joined by dots: header, payload and
 * signature. Both directions go through sign(), which is also used by signFor() for data that is
 * not a token. The object holds no record of issued tokens, so a token's validity here rests on
 * the key, the clock and its own contents.
 */
#include "server/auth/TokenService.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include <sodium.h>

namespace lumivale::server {

namespace {

constexpr auto Base64UrlOptions = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(Base64UrlOptions);
}

// Gives none for characters outside the alphabet, for broken JSON and for JSON that is not an
// object, such as an array. Without the abort option, Qt would skip bad characters and decode the
// rest.
std::optional<QJsonObject> decodePart(const QByteArray &part)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

TokenService::TokenService(QByteArray signingKey, qint64 lifetimeSeconds, Clock clock)
    : m_key(std::move(signingKey))
    , m_lifetime(lifetimeSeconds)
    , m_clock(std::move(clock))
{
}

// An empty clock means system time; a given one lets the caller set the time that issue() and
// verify() see.
qint64 TokenService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

QByteArray TokenService::sign(const QByteArray &signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256);
}

QByteArray TokenService::signFor(const QByteArray &purpose, const QByteArray &data) const
{
    // A token's signing input is base64url text: it never holds a line break.
    return sign(purpose + '\n' + data);
}

QString TokenService::issue(const QString &userId, const QString &email, qint64 generation) const
{
    const QByteArray header = encodePart({ { "alg", "HS256" }, { "typ", "JWT" } });
    const QByteArray payload = encodePart({
        { "sub", userId },
        { "email", email },
        { "iat", now() },
        { "exp", now() + m_lifetime },
        { "gen", generation },
    });
    const QByteArray signingInput = header + '.' + payload;
    return QString::fromLatin1(signingInput + '.' + sign(signingInput).toBase64(Base64UrlOptions));
}

std::optional<TokenClaims> TokenService::verify(const QString &token) const
{
    const QByteArray raw = token.trimmed().toLatin1();
    const QList<QByteArray> parts = raw.split('.');
    if (parts.size() != 3 || parts[2].isEmpty())
        return std::nullopt;

    const auto signature = QByteArray::fromBase64Encoding(
        parts[2], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Signs the text as received, not a re-encoding of the parsed JSON, so key order and spacing
    // cannot change the result.
    const QByteArray expected = sign(parts[0] + '.' + parts[1]);
    // The sizes must be compared first: sodium_memcmp reads the full length from both buffers, and
    // a shorter signature would be read past its end.
    if (!signature || signature.decoded.size() != expected.size()
        || sodium_memcmp(signature.decoded.constData(), expected.constData(), size_t(expected.size())) != 0)
        return std::nullopt;

    // The signature is ours, but the header still has to name the algorithm
    // we signed with: a token is never accepted under any other.
    const auto header = decodePart(parts[0]);
    const auto payload = decodePart(parts[1]);
    if (!header || !payload || header->value("alg").toString() != QLatin1String("HS256"))
        return std::nullopt;

    TokenClaims claims;
    claims.userId = payload->value("sub").toString();
    claims.email = payload->value("email").toString();
    // A missing or non-numeric "exp" becomes 0 and is refused below as expired; a missing "gen"
    // counts as generation 0.
    claims.expiresAt = payload->value("exp").toInteger(0);
    claims.generation = payload->value("gen").toInteger(0);
    // The expiry second itself is too late: with "exp" 1000 a token passes at 999 and fails at
    // 1000.
    if (claims.userId.isEmpty() || claims.expiresAt <= now())
        return std::nullopt;
    return claims;
}

} // namespace lumivale::server
