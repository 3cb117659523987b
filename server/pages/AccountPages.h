#pragma once

#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

#include <QObject>

#include <functional>

namespace lumivale::server {

class BrowserSessions;
class HttpRequest;
class HttpServer;
class PasswordHashPool;
class PortalFrame;
class UserRepository;
class WebLoginRepository;

// The account page: change the password, sign out everywhere (every token
// and browser sign-in issued so far stops working), and delete the account
// with everything in it. The last two ask for the password again where it
// matters: deleting.
class AccountPages : public QObject {
    Q_OBJECT
public:
    // Told the account's id when its tokens stop working, so that open
    // realtime sockets close too.
    using RevokedListener = std::function<void(const QString &userId)>;

    AccountPages(const PortalFrame &frame, BrowserSessions &browser, UserRepository &users,
        WebLoginRepository &logins, PasswordHashPool &hashes, RevokedListener revoked)
        : m_frame(frame)
        , m_browser(browser)
        , m_users(users)
        , m_logins(logins)
        , m_hashes(hashes)
        , m_revoked(std::move(revoked))
    {
    }

    void registerRoutes(HttpServer &server);

private:
    // Which form an error belongs to, and to which of its fields.
    struct FormError {
        QString form; // "password" or "delete"
        QString field;
        QString message;
    };

    void show(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void changePassword(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void signOutEverywhere(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void deleteAccount(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);

    void render(const ReplyPtr &reply, const WebLogin &login, int status, const FormError &error,
        const QString &notice = {});
    void busy(const ReplyPtr &reply, const WebLogin &login, const QString &form);

    const PortalFrame &m_frame;
    BrowserSessions &m_browser;
    UserRepository &m_users;
    WebLoginRepository &m_logins;
    PasswordHashPool &m_hashes;
    RevokedListener m_revoked;
};

} // namespace lumivale::server
