/*
 * Carries out the HUD's requests through the token store, the HTTP client and the window manager.
 * Much of it is plain forwarding; the rest turns a signal, a verdict or an error string into the
 * form the HUD expects. Token loading, token checks and session fetches hand their results to
 * callbacks.
 */
#include "ui/app/ClientHudServices.h"

#include "client/api/ApiClient.h"
#include "client/bridge/WindowManager.h"
#include "client/storage/SignedInToken.h"

#include <memory>

namespace lumivale {

ClientHudServices::ClientHudServices(SignedInToken &tokens, ApiClient &api, WindowManager &window)
    : m_tokens(tokens)
    , m_api(api)
    , m_window(window)
{
}

void ClientHudServices::loadToken(TokenLoaded done)
{
    // A token that is already loaded is handed over at once, so done may run before loadToken()
    // returns.
    if (m_tokens.loaded())
        return done(m_tokens.authToken());
    // The lambda has to end its own connection, which exists only after connect() returns, so both
    // share it through a pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &m_tokens, &SignedInToken::loadedChanged, &m_tokens, [this, connection, done = std::move(done)] {
            // Disconnected before done runs, so a later loadedChanged cannot call done again.
            QObject::disconnect(*connection);
            done(m_tokens.authToken());
        });
    // Started after connecting, so a load that finishes at once is not missed.
    m_tokens.loadAuthToken();
}

void ClientHudServices::saveToken(const QString &token)
{
    m_tokens.saveAuthToken(token);
}

void ClientHudServices::clearToken()
{
    m_tokens.clearAuthToken();
}

void checkTokenWith(ApiClient &api, const QString &token, QObject *context, HudServices::TokenChecked done)
{
    using TokenCheck = HudServices::TokenCheck;
    api.verifyToken(token, context, [done = std::move(done)](const ApiClient::TokenVerdict &verdict) {
        // answered is looked at first: a check without an answer becomes Unanswered, never
        // Rejected, whatever valid holds.
        done(!verdict.answered  ? TokenCheck::Unanswered
                : verdict.valid ? TokenCheck::Valid
                                : TokenCheck::Rejected,
            verdict.email);
    });
}

void ClientHudServices::checkToken(const QString &token, QObject *context, TokenChecked done)
{
    checkTokenWith(m_api, token, context, std::move(done));
}

void ClientHudServices::fetchSession(
    const QString &sessionId, const QString &token, QObject *context, SessionFetched done)
{
    m_api.fetchSession(sessionId, token, context, std::move(done));
}

QUrl ClientHudServices::signInPage() const
{
    return m_api.webAuthUrl();
}

QUrl ClientHudServices::dashboardPage() const
{
    return QUrl(m_api.webBaseUrl().toString(QUrl::FullyEncoded) + QStringLiteral("/dashboard"));
}

void ClientHudServices::openSignInPage(const QUrl &url)
{
    m_window.openSignInPage(url.toString());
}

void ClientHudServices::openExternalUrl(const QUrl &url)
{
    m_window.openExternalUrl(url.toString());
}

void ClientHudServices::enforceInvisibility()
{
    m_window.enforceScreenshareInvisibility();
}

void ClientHudServices::resizeWindow(int width, int height)
{
    m_window.resizeWindow(width, height);
}

void ClientHudServices::moveToCursorScreen()
{
    m_window.moveToCursorScreen();
}

std::optional<QString> ClientHudServices::bringWindowForward()
{
    const QString failure = m_window.bringWindowForward();
    // An empty failure text means success and becomes nullopt.
    return failure.isEmpty() ? std::nullopt : std::optional<QString>(failure);
}

void ClientHudServices::closeWindow()
{
    m_window.closeAppWindow();
}

} // namespace lumivale
