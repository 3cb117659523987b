/*
 * Declares the handlers for session, resume, document and story requests, with registerRoutes as
 * the one public way to attach them to a server. Each handler takes the request and a reply
 * pointer and returns nothing, so results and errors alike have to leave through the reply. Three
 * shared helpers take the varying part as a callable: changeWithJson for changes, listOwned for
 * lists and addUpload for uploads.
 */
#pragma once

#include "core/Result.h"
#include "server/auth/BearerAuth.h"
#include "server/portal/Idempotency.h"
#include "server/portal/UploadedText.h"

#include <QJsonObject>
#include <QList>

#include <functional>

namespace lumivale::server {

class HttpServer;
class HttpRequest;
class LibraryRepository;
class NotesGenerator;
class SessionRepository;
class StoryRepository;

// The portal's REST API under "/api/": the user's sessions, resumes,
// documents and stories. Every record is looked up within its owner, so another user's
// id answers 404 exactly like an unknown one.
class PortalApi {
public:
    // The members are references, so the object owns none of these services and each of them must
    // outlive it.
    PortalApi(const BearerAuth &auth, SessionRepository &sessions, LibraryRepository &library,
        StoryRepository &stories, NotesGenerator &notes, Idempotency &idempotency);

    void registerRoutes(HttpServer &server);

private:
    void listSessions(const HttpRequest &request, const ReplyPtr &reply);
    void createSession(const HttpRequest &request, const ReplyPtr &reply);
    void getSession(const HttpRequest &request, const ReplyPtr &reply);
    void deleteSession(const HttpRequest &request, const ReplyPtr &reply);
    void completeSession(const HttpRequest &request, const ReplyPtr &reply);
    void sessionAction(const HttpRequest &request, const ReplyPtr &reply);
    void listResumes(const HttpRequest &request, const ReplyPtr &reply);
    void addResume(const HttpRequest &request, const ReplyPtr &reply);
    void listDocuments(const HttpRequest &request, const ReplyPtr &reply);
    void addDocument(const HttpRequest &request, const ReplyPtr &reply);
    void listStories(const HttpRequest &request, const ReplyPtr &reply);
    void addStory(const HttpRequest &request, const ReplyPtr &reply);
    void getStory(const HttpRequest &request, const ReplyPtr &reply);
    void editStory(const HttpRequest &request, const ReplyPtr &reply);
    void deleteStory(const HttpRequest &request, const ReplyPtr &reply);
    void mergeStories(const HttpRequest &request, const ReplyPtr &reply);

    // A signed-in request that changes something, with its JSON body, run
    // once per Idempotency-Key.
    void changeWithJson(const HttpRequest &request, const ReplyPtr &reply,
        const std::function<void(const TokenClaims &, const QJsonObject &)> &action);
    // Row appears only inside the std::function types, so it cannot be deduced from a lambda; a
    // caller passing lambdas has to name it, as in listOwned<StoryRow>(...).
    template <typename Row>
    void listOwned(const HttpRequest &request, const ReplyPtr &reply, const QString &key,
        const std::function<Result<QList<Row>>(const QString &)> &fetch,
        const std::function<QJsonObject(const Row &)> &toJson);
    using Store = std::function<Result<QString>(
        const QString &userId, const QJsonObject &body, const LibraryUpload &)>;
    // The step that differs between kinds of upload is left to store, which gets the user's id,
    // the raw body for extra fields, and the finished LibraryUpload.
    void addUpload(const HttpRequest &request, const ReplyPtr &reply, const Store &store);

    const BearerAuth &m_auth;
    SessionRepository &m_sessions;
    LibraryRepository &m_library;
    StoryRepository &m_stories;
    NotesGenerator &m_notes;
    Idempotency &m_idempotency;
};

} // namespace lumivale::server
