/*
 * Ties the HUD's service interface to the token store, HTTP client and window manager, so that the
 * HUD's own logic needs to know only HudServices. The token check is also a free function, which
 * needs no more than an ApiClient.
 */
#pragma once

#include "ui/app/HudServices.h"

namespace lumivale {

// Forward declarations are enough, as only references are used here.
class ApiClient;
class SignedInToken;
class WindowManager;

// The token check of HudServices over the HTTP client.
void checkTokenWith(ApiClient &api, const QString &token, QObject *context, HudServices::TokenChecked done);

// HudServices over the client's token store, HTTP client and bridge.
class ClientHudServices final : public HudServices {
public:
    ClientHudServices(SignedInToken &tokens, ApiClient &api, WindowManager &window);

    void loadToken(TokenLoaded done) override;
    void saveToken(const QString &token) override;
    void clearToken() override;
    void checkToken(const QString &token, QObject *context, TokenChecked done) override;
    void fetchSession(
        const QString &sessionId, const QString &token, QObject *context, SessionFetched done) override;
    QUrl signInPage() const override;
    QUrl dashboardPage() const override;
    void openSignInPage(const QUrl &url) override;
    void openExternalUrl(const QUrl &url) override;
    void enforceInvisibility() override;
    void resizeWindow(int width, int height) override;
    void moveToCursorScreen() override;
    std::optional<QString> bringWindowForward() override;
    void closeWindow() override;

private:
    // None of the three is owned, so they must outlive this object. It must itself live until a
    // pending loadToken() has answered.
    SignedInToken &m_tokens;
    ApiClient &m_api;
    WindowManager &m_window;
};

} // namespace lumivale
