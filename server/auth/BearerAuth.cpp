/*
 * Turns a request's bearer token into claims, or sends the 401 itself; a caller that gets none
 * must stop there, as the reply has already been used.
 */
#include "server/auth/BearerAuth.h"

#include "server/http/HttpRequest.h"

#include <QJsonObject>

namespace lumivale::server {

std::optional<TokenClaims> BearerAuth::require(const HttpRequest &request, const ReplyPtr &reply) const
{
    if (auto claims = m_tokens.verify(request.bearerToken()))
        return claims;
    reply->send(401, R"({"error":"Sign in again: the bearer token is missing, invalid or expired."})",
        "application/json", { { "WWW-Authenticate", R"(Bearer realm="lumivale")" } });
    return std::nullopt;
}

} // namespace lumivale::server
