/*
 * Checks signature and expiry first, so a token that fails them costs no account lookup.
 */
#include "server/auth/TokenCheck.h"

#include "server/store/UserRepository.h"

namespace lumivale::server {

std::optional<TokenClaims> TokenCheck::verify(const QString &token) const
{
    auto claims = token.isEmpty() ? std::nullopt : m_tokens.verify(token);
    if (!claims)
        return std::nullopt;
    const auto user = m_users.findById(claims->userId);
    // A token issued at generation 3 stops passing once the account stands at 4.
    if (!user || user->tokenGeneration != claims->generation)
        return std::nullopt;
    return claims;
}

QString TokenCheck::issueFor(const UserRow &user) const
{
    return m_tokens.issue(user.id, user.email, user.tokenGeneration);
}

} // namespace lumivale::server
