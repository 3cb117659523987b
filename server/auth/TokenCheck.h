#pragma once

#include "server/auth/TokenService.h"

#include <optional>

namespace lumivale::server {

class UserRepository;
struct UserRow;

// The one check every door applies to a bearer token (the token check, the
// API, the realtime socket): signed by this server and not expired, of an
// account that still exists, and issued since the account last signed out
// everywhere.
class TokenCheck {
public:
    TokenCheck(const TokenService &tokens, const UserRepository &users)
        : m_tokens(tokens)
        , m_users(users)
    {
    }

    std::optional<TokenClaims> verify(const QString &token) const;
    // A token for the account as it stands now.
    QString issueFor(const UserRow &user) const;

private:
    const TokenService &m_tokens;
    const UserRepository &m_users;
};

} // namespace lumivale::server
