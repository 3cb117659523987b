#pragma once

#include "server/auth/TokenCheck.h"
#include "server/http/HttpReply.h"

#include <optional>

namespace lumivale::server {

class HttpRequest;

// The gate of every "/api/" request that needs an identity: a bearer token
// that passes the token check.
class BearerAuth {
public:
    explicit BearerAuth(const TokenCheck &tokens)
        : m_tokens(tokens)
    {
    }

    // The claims, or none after answering 401 itself.
    std::optional<TokenClaims> require(const HttpRequest &request, const ReplyPtr &reply) const;

private:
    const TokenCheck &m_tokens;
};

} // namespace lumivale::server
