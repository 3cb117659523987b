#pragma once

#include "core/Result.h"
#include "server/http/HttpReply.h"
#include "server/store/WebLoginRepository.h"

namespace lumivale::server {

class HttpRequest;
class HttpServer;
class LibraryRepository;
class PortalFrame;

// Resumes and reference documents: upload (PDF, Word, text), the text read
// from each shown for checking, the active resume, a document's category,
// deletion.
class LibraryPages {
public:
    LibraryPages(const PortalFrame &frame, LibraryRepository &library)
        : m_frame(frame)
        , m_library(library)
    {
    }

    void registerRoutes(HttpServer &server);

private:
    // What a page shows besides the records: the upload's error, and which
    // record was just uploaded (its text opened for checking).
    struct PageState {
        QString error;
        QString uploaded;
    };

    void resumes(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void uploadResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void activateResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void removeResume(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void documents(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void uploadDocument(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void categorise(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);
    void removeDocument(const HttpRequest &request, const ReplyPtr &reply, const WebLogin &login);

    enum class Shelf { Resumes, Documents };
    // After a change to one record: back to its page, or "no such record" there.
    void changed(const ReplyPtr &reply, const WebLogin &login, const Result<bool> &done, Shelf shelf);

    void resumesPage(const ReplyPtr &reply, const WebLogin &login, int status, const PageState &state);
    void documentsPage(const ReplyPtr &reply, const WebLogin &login, int status, const PageState &state);

    const PortalFrame &m_frame;
    LibraryRepository &m_library;
};

} // namespace lumivale::server
