#pragma once

#include "server/http/HttpReply.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

namespace lumivale::server {

class BrowserSessions;
class HttpRequest;
class HttpServer;
class LoginThrottle;
class PasswordHashPool;
class TokenCheck;
class UserRepository;
struct SignInAttempt;
struct UserRow;

// The desktop sign-in page "/auth/desktop-auth": sign in or create an
// account, then hand the bearer token to the desktop app through a
// "lumivale://?token=..." link (and an automatic redirect to it). The same
// page signs people into the dashboard when it is given return_to.
class AuthPages : public QObject {
    Q_OBJECT
public:
    static constexpr int MinPasswordLength = 8;
    static constexpr int MaxPasswordLength = 1024;

    AuthPages(UserRepository &users, const TokenCheck &tokens, BrowserSessions &browser,
        LoginThrottle &throttle, PasswordHashPool &hashes, QList<QHostAddress> trustedProxies)
        : m_users(users)
        , m_tokens(tokens)
        , m_browser(browser)
        , m_throttle(throttle)
        , m_hashes(hashes)
        , m_trustedProxies(std::move(trustedProxies))
    {
    }

    void registerRoutes(HttpServer &server);

private:
    struct SignInForm {
        QString email; // normalised
        QString password;
        QString state;
        QString returnTo;
        bool creating = false; // "Create account" rather than "Sign in"
    };
    // The field an error is about, marked invalid next to the message.
    enum class ErrorAt { Form, Email, Password };

    void showForm(const HttpRequest &request, const ReplyPtr &reply);
    void submit(const HttpRequest &request, const ReplyPtr &reply);
    void createAccount(const HttpRequest &request, const ReplyPtr &reply, const SignInForm &form,
        const SignInAttempt &attempt);
    void renderBusy(const HttpRequest &request, const ReplyPtr &reply, const SignInForm &form);
    void signOut(const HttpRequest &request, const ReplyPtr &reply);
    void renderForm(const HttpRequest &request, const ReplyPtr &reply, int status, const QString &error,
        const SignInForm &form, HeaderPairs headers = {}, ErrorAt at = ErrorAt::Form);
    void completeSignIn(const HttpRequest &request, const ReplyPtr &reply, const UserRow &user,
        const SignInAttempt &attempt, const SignInForm &form);

    UserRepository &m_users;
    const TokenCheck &m_tokens;
    BrowserSessions &m_browser;
    LoginThrottle &m_throttle;
    PasswordHashPool &m_hashes;
    QList<QHostAddress> m_trustedProxies;
};

// Only the portal's own dashboard pages are accepted as a place to return
// to, never another site.
QString safeReturnPath(const QString &requested);

} // namespace lumivale::server
