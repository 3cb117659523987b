/*
 * Issues and checks the portal's three cookies: the sign-in, the anonymous form token and the
 * signed device id. Methods that set a cookie append it to the caller's HeaderPairs, so it reaches
 * the browser only if the caller sends those headers with its reply. Sign-ins are looked up in the
 * repository, while a device cookie proves itself by its signature.
 */
#include "server/pages/BrowserSessions.h"

#include "server/auth/RandomToken.h"
#include "server/auth/TokenService.h"
#include "server/http/HttpRequest.h"

#include <sodium.h>

namespace lumivale::server {

namespace {

const QString LoginCookie = QStringLiteral("lumivale_portal");
const QString FormCookie = QStringLiteral("lumivale_form");
// Remembers which account this browser signed in to, for the sign-in throttle.
const QString DeviceCookie = QStringLiteral("lumivale_device");
constexpr qint64 DeviceCookieLifetimeSeconds = 365LL * 24 * 3600;

} // namespace

// The value is written as it is, so it must not contain a semicolon. A maxAge of 0 makes the
// browser delete the cookie, which signOut relies on.
QByteArray BrowserSessions::cookie(const QByteArray &name, const QByteArray &value, qint64 maxAge) const
{
    QByteArray text
        = name + '=' + value + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + QByteArray::number(maxAge);
    if (m_secure)
        text += "; Secure";
    return text;
}

std::optional<WebLogin> BrowserSessions::current(const HttpRequest &request) const
{
    return m_logins.find(request.cookie(LoginCookie));
}

Result<WebLogin> BrowserSessions::signIn(const QString &userId, HeaderPairs &headers)
{
    // Two separate random tokens: one becomes the cookie, the other is the form token.
    const WebLogin login { randomToken(), userId, randomToken() };
    // The cookie is added only after the row is stored, so a browser never holds a sign-in that
    // was not saved.
    if (Status added = m_logins.add(login); !added)
        return Result<WebLogin>::failure(added.error());
    headers.append(qMakePair(QByteArray("Set-Cookie"),
        cookie(LoginCookie.toLatin1(), login.cookie.toLatin1(), WebLoginRepository::LifetimeSeconds)));
    return login;
}

void BrowserSessions::signOut(const HttpRequest &request, HeaderPairs &headers)
{
    m_logins.remove(request.cookie(LoginCookie));
    headers.append(qMakePair(QByteArray("Set-Cookie"), cookie(LoginCookie.toLatin1(), "", 0)));
}

QString BrowserSessions::anonymousFormToken(const HttpRequest &request, HeaderPairs &headers) const
{
    QString token = request.cookie(FormCookie);
    // The limit of 32 must agree with anonymousFormTokenMatches, or a token reused here would be
    // refused there.
    if (token.size() < 32) {
        token = randomToken();
        headers.append(
            qMakePair(QByteArray("Set-Cookie"), cookie(FormCookie.toLatin1(), token.toLatin1(), 3600)));
    }
    return token;
}

bool BrowserSessions::anonymousFormTokenMatches(const HttpRequest &request, const QString &submitted) const
{
    const QString expected = request.cookie(FormCookie);
    return expected.size() >= 32 && sameToken(expected, submitted);
}

QString BrowserSessions::deviceSignature(const QString &account, const QString &device) const
{
    // The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" give different
    // bytes to sign.
    return QString::fromLatin1(m_tokens.signFor("device", account.toUtf8() + '\n' + device.toLatin1())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString BrowserSessions::rememberedDevice(const HttpRequest &request, const QString &account) const
{
    // "<device>.<base64url signature of account and device>"
    const QStringList parts = request.cookie(DeviceCookie).split(QLatin1Char('.'));
    // Base64url has no dot, so a well-formed cookie splits into exactly two parts.
    if (parts.size() != 2 || parts[0].size() < 32)
        return {};
    // The signature covers the account, so a cookie earned with one account gives no device for
    // another.
    return sameToken(deviceSignature(account, parts[0]), parts[1]) ? parts[0] : QString();
}

QString BrowserSessions::rememberDevice(
    const QString &account, const QString &device, HeaderPairs &headers) const
{
    // A known device keeps its id, and its cookie gets a new full lifetime.
    const QString id = device.isEmpty() ? randomToken() : device;
    headers.append(qMakePair(QByteArray("Set-Cookie"),
        cookie(DeviceCookie.toLatin1(), (id + u'.' + deviceSignature(account, id)).toLatin1(),
            DeviceCookieLifetimeSeconds)));
    return id;
}

bool BrowserSessions::sameToken(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Two empty tokens do not match, so a missing one is never accepted. The sizes are compared
    // first because sodium_memcmp reads the same number of bytes from both; its time does not
    // depend on where they differ.
    return !x.isEmpty() && x.size() == y.size()
        && sodium_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

} // namespace lumivale::server
