#pragma once

#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

namespace lumivale::server {

class HttpRequest;
class HttpServer;
class NotesGenerator;
class PortalFrame;
class SessionRepository;
struct SessionRecordRow;

// One session looked back on: the transcript with its speakers, the
// suggestions as the HUD showed them, the notes (and asking for them
// again), the whole session as Markdown, and deleting it.
class SessionPages {
public:
    SessionPages(const PortalFrame &frame, SessionRepository &sessions, NotesGenerator &notes)
        : m_frame(frame)
        , m_sessions(sessions)
        , m_notes(notes)
    {
    }

    void registerRoutes(HttpServer &server);

private:
    void review(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void exportMarkdown(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void generateNotes(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void remove(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);

    void notFound(const ReplyPtr &reply, const WebLogin &login);
    QString notesSection(const SessionRecordRow &session, const WebLogin &login) const;

    const PortalFrame &m_frame;
    SessionRepository &m_sessions;
    NotesGenerator &m_notes;
};

} // namespace lumivale::server
