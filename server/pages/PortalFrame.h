#pragma once

#include "server/http/HttpReply.h"
#include "server/http/HttpServer.h"
#include "server/store/WebLoginRepository.h"

#include <functional>

namespace lumivale::server {

class BrowserSessions;
class UserRepository;

enum class PortalSection { Dashboard, Resumes, Documents, Stories, Account };

// What every signed-in page shares: the gate (a signed-in browser, and the
// sign-in's anti-forgery token on every POST) and the frame around the page
// (top bar with the mark, the sections, the account and "Sign out").
class PortalFrame {
public:
    using Handler = std::function<void(const HttpRequest &, const ReplyPtr &, const WebLogin &)>;

    PortalFrame(BrowserSessions &browser, UserRepository &users)
        : m_browser(browser)
        , m_users(users)
    {
    }

    // Routes handler for signed-in browsers; others are sent to sign in
    // (a GET) or refused (anything else).
    void route(HttpServer &server, QHttpServerRequest::Method method, const QString &pattern, Handler handler,
        BodyLimit bodyLimit = BodyLimit::Standard) const;
    // The same for a member of a page class.
    template <typename Pages>
    void route(HttpServer &server, QHttpServerRequest::Method method, const QString &pattern, Pages *pages,
        void (Pages::*handler)(const HttpRequest &, const ReplyPtr &, const WebLogin &),
        BodyLimit bodyLimit = BodyLimit::Standard) const
    {
        route(
            server, method, pattern,
            [pages, handler](const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login) {
                (pages->*handler)(request, reply, login);
            },
            bodyLimit);
    }

    // A page in the frame. body is HTML already escaped; lead is plain text
    // shown under the title.
    void page(const ReplyPtr &reply, const WebLogin &login, int status, PortalSection section,
        const QString &title, const QString &body, const QString &lead = {}) const;

private:
    BrowserSessions &m_browser;
    UserRepository &m_users;
};

// An inline message under a form's title: an error (role alert) or a notice.
QString alertHtml(const QString &error);
QString noticeHtml(const QString &notice);

} // namespace lumivale::server
