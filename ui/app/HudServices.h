#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumivale {

// What HudApp needs from the client services: the token store, the token
// check and the session fetch of the service and portal, and the window.
// Answers arrive through the callbacks, later, on the GUI thread, and only
// while the caller's `context` lives.
class HudServices {
public:
    virtual ~HudServices() = default;

    enum class TokenCheck { Valid, Rejected, Unanswered };
    // `email`: the account of a valid token, when the service names it.
    using TokenChecked = std::function<void(TokenCheck, const QString &email)>;
    // The session record, or nothing when the fetch failed.
    using SessionFetched = std::function<void(const std::optional<QVariantMap> &)>;

    using TokenLoaded = std::function<void(const QString &token)>;
    // Reads the stored token (empty: none); the stores may answer later.
    virtual void loadToken(TokenLoaded done) = 0;
    virtual void saveToken(const QString &token) = 0;
    virtual void clearToken() = 0;
    virtual void checkToken(const QString &token, QObject *context, TokenChecked done) = 0;
    virtual void fetchSession(
        const QString &sessionId, const QString &token, QObject *context, SessionFetched done)
        = 0;

    virtual QUrl signInPage() const = 0;
    virtual QUrl dashboardPage() const = 0;
    // The system's URL handler, then a new browsing window.
    virtual void openSignInPage(const QUrl &url) = 0;
    virtual void openExternalUrl(const QUrl &url) = 0;

    virtual void enforceInvisibility() = 0;
    virtual void resizeWindow(int width, int height) = 0;
    virtual void moveToCursorScreen() = 0;
    // Show, un-minimise and focus; the failure's text, or nothing.
    virtual std::optional<QString> bringWindowForward() = 0;
    virtual void closeWindow() = 0;
};

} // namespace lumivale
