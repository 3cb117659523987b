#pragma once

#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

#include <QHash>

namespace lumivale::server {

class HttpRequest;
class HttpServer;
class LibraryRepository;
class PortalFrame;
class SessionRepository;
class TokenCheck;
class UserRepository;

// The dashboard: sessions still to run (each with "Start Session", which
// hands it to the desktop app), completed ones, and the form that creates
// a session with the desktop form's fields.
class DashboardPages {
public:
    DashboardPages(const PortalFrame &frame, const TokenCheck &tokens, UserRepository &users,
        SessionRepository &sessions, LibraryRepository &library)
        : m_frame(frame)
        , m_tokens(tokens)
        , m_users(users)
        , m_sessions(sessions)
        , m_library(library)
    {
    }

    void registerRoutes(HttpServer &server);

private:
    // What the creation form was sent with, and what was wrong with it.
    struct CreationForm {
        QHash<QString, QString> values;
        QHash<QString, QString> errors; // by field name
        QString error; // about the whole form
    };

    void overview(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void create(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void start(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);

    void render(const ReplyPtr &reply, const WebLogin &login, int status, const CreationForm &form);
    QString sessionLists(const WebLogin &login) const;
    QString creationForm(const WebLogin &login, const CreationForm &form) const;

    const PortalFrame &m_frame;
    const TokenCheck &m_tokens;
    UserRepository &m_users;
    SessionRepository &m_sessions;
    LibraryRepository &m_library;
};

} // namespace lumivale::server
