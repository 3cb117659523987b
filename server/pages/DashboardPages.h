#pragma once

#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

namespace lumivale::server {

class BrowserSessions;
class HttpRequest;
class HttpServer;
class LibraryRepository;
class SessionRepository;
class UserRepository;

// The signed-in person's dashboard: sessions (transcript, suggestions,
// notes), resumes and documents with their upload forms. Plain
// server-rendered HTML; every stored value is escaped, every form carries the
// sign-in's anti-forgery token.
class DashboardPages {
public:
    DashboardPages(BrowserSessions &browser, UserRepository &users, SessionRepository &sessions,
        LibraryRepository &library)
        : m_browser(browser)
        , m_users(users)
        , m_sessions(sessions)
        , m_library(library)
    {
    }

    void registerRoutes(HttpServer &server);

private:
    using PageHandler = void (DashboardPages::*)(const HttpRequest &, const ReplyPtr &, const WebLogin &);

    // Runs handler for a signed-in person (checking the form token of a
    // POST), else sends the browser to the sign-in page.
    void signedIn(const HttpRequest &request, const ReplyPtr &reply, PageHandler handler);

    void overview(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void sessionList(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void sessionDetail(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void resumes(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void uploadResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void activateResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void documents(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void uploadDocument(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);

    void resumesPage(const ReplyPtr &reply, const WebLogin &login, int status, const QString &error);
    void documentsPage(const ReplyPtr &reply, const WebLogin &login, int status, const QString &error);
    void page(
        const ReplyPtr &reply, const WebLogin &login, int status, const QString &title, const QString &body);

    BrowserSessions &m_browser;
    UserRepository &m_users;
    SessionRepository &m_sessions;
    LibraryRepository &m_library;
};

} // namespace lumivale::server
