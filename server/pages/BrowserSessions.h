#pragma once

#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

#include <optional>

namespace lumivale::server {

class HttpRequest;
class TokenService;

// The portal's browser sign-ins and their cookies. Cookies are HttpOnly
// (scripts cannot read them), SameSite=Lax, and Secure when the portal is
// served over https. Forms are protected against cross-site posts by a token:
// before sign-in a random cookie echoed in the form (double submit), after
// sign-in the token stored with the sign-in.
class BrowserSessions {
public:
    BrowserSessions(WebLoginRepository &logins, const TokenService &tokens, bool secureCookies)
        : m_logins(logins)
        , m_tokens(tokens)
        , m_secure(secureCookies)
    {
    }

    std::optional<WebLogin> current(const HttpRequest &request) const;
    Result<WebLogin> signIn(const QString &userId, HeaderPairs &headers);
    void signOut(const HttpRequest &request, HeaderPairs &headers);

    // The anonymous form token; adds its cookie to headers when it is new.
    QString anonymousFormToken(const HttpRequest &request, HeaderPairs &headers) const;
    bool anonymousFormTokenMatches(const HttpRequest &request, const QString &submitted) const;
    static bool sameToken(const QString &a, const QString &b);

    // The device id this browser was given when it signed in to account (a
    // normalised e-mail address), from its signed cookie; empty when none.
    QString rememberedDevice(const HttpRequest &request, const QString &account) const;
    // Remembers on this browser that it signed in to account; returns the device id.
    QString rememberDevice(const QString &account, const QString &device, HeaderPairs &headers) const;

private:
    QByteArray cookie(const QByteArray &name, const QByteArray &value, qint64 maxAge) const;
    QString deviceSignature(const QString &account, const QString &device) const;

    WebLoginRepository &m_logins;
    const TokenService &m_tokens;
    bool m_secure;
};

} // namespace lumivale::server
