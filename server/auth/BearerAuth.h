#pragma once

#include "server/auth/TokenService.h"
#include "server/http/HttpReply.h"

#include <optional>

namespace lumivale::server {

class HttpRequest;
class UserRepository;

// The gate of every "/api/" request that needs an identity: a bearer token
// this server signed, not expired, of an account that still exists.
class BearerAuth {
public:
    BearerAuth(const TokenService &tokens, const UserRepository &users)
        : m_tokens(tokens)
        , m_users(users)
    {
    }

    // The claims, or none after answering 401 itself.
    std::optional<TokenClaims> require(const HttpRequest &request, const ReplyPtr &reply) const;

private:
    const TokenService &m_tokens;
    const UserRepository &m_users;
};

} // namespace lumivale::server
