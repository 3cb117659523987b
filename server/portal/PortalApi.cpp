/*
 * Answers the JSON API for sessions, resumes, documents and stories, mapping repository results to
 * HTTP replies. Each handler gets the user from the bearer token and passes that id to the
 * repositories, so rows are looked up per owner. Posts and patches go through changeWithJson(),
 * which adds the idempotency check and the JSON parse; reads and deletes don't. A failed
 * repository Result becomes a 500 and a missing row a 404. Notes are started from both
 * completeSession() and sessionAction(), because the transcript and the wish for notes may arrive
 * in either order.
 */
#include "server/portal/PortalApi.h"

#include "server/http/HttpServer.h"
#include "server/portal/NotesGenerator.h"
#include "server/portal/SessionJson.h"
#include "server/portal/StoryJson.h"
#include "server/portal/UploadedText.h"
#include "server/store/LibraryRepository.h"
#include "server/store/SessionRepository.h"
#include "server/store/StoryRepository.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumivale::server {

namespace {

using Method = QHttpServerRequest::Method;

const QString NotFound = QStringLiteral("No such session.");
const QString NoSuchStory = QStringLiteral("No such story.");

// The reason goes to the log, while the client gets a general message, so database details stay on
// the server.
void databaseFailure(const ReplyPtr &reply, const QString &why)
{
    qWarning().noquote() << "[Lumivale Server]" << why;
    reply->error(500, QStringLiteral("The database could not complete this request."));
}

// An empty result means the 400 has already been sent, so callers just return.
std::optional<QJsonObject> requireJson(const HttpRequest &request, const ReplyPtr &reply)
{
    auto body = request.jsonObject();
    if (!body)
        reply->error(400, QStringLiteral("The body must be a JSON object."));
    return body;
}

// The shared fields of a resume or document upload sent as JSON.
std::optional<LibraryUpload> uploadFields(const QJsonObject &body, const ReplyPtr &reply)
{
    // A missing, non-string or blank file_name becomes pasted.txt, so read() gets a name even for
    // text pasted without a file.
    QString fileName = body.value("file_name").toString().trimmed();
    if (fileName.isEmpty())
        fileName = QStringLiteral("pasted.txt");
    auto upload = LibraryUpload::read(body.value("title").toString(), fileName,
        body.value("text").toString().toUtf8(), body.value("category").toString());
    if (!upload) {
        reply->error(400, upload.error());
        return std::nullopt;
    }
    return *upload;
}

} // namespace

PortalApi::PortalApi(const BearerAuth &auth, SessionRepository &sessions, LibraryRepository &library,
    StoryRepository &stories, NotesGenerator &notes, Idempotency &idempotency)
    : m_auth(auth)
    , m_sessions(sessions)
    , m_library(library)
    , m_stories(stories)
    , m_notes(notes)
    , m_idempotency(idempotency)
{
}

void PortalApi::registerRoutes(HttpServer &server)
{
    // The returned lambda keeps a bare this, so the PortalApi must live as long as the server can
    // call its routes.
    auto bind = [this](void (PortalApi::*handler)(const HttpRequest &, const ReplyPtr &)) {
        return [this, handler](
                   const HttpRequest &request, const ReplyPtr &reply) { (this->*handler)(request, reply); };
    };
    server.route(Method::Get, "/api/sessions", bind(&PortalApi::listSessions));
    server.route(Method::Post, "/api/sessions", bind(&PortalApi::createSession));
    server.route(Method::Get, "/api/sessions/<id>", bind(&PortalApi::getSession));
    server.route(Method::Delete, "/api/sessions/<id>", bind(&PortalApi::deleteSession));
    server.route(Method::Patch, "/api/sessions/<id>", bind(&PortalApi::completeSession));
    server.route(Method::Post, "/api/sessions/<id>/ai", bind(&PortalApi::sessionAction));
    server.route(Method::Get, "/api/resumes", bind(&PortalApi::listResumes));
    // An upload carries a whole text inside its JSON, so the two upload routes ask for
    // BodyLimit::Upload instead of the default.
    server.route(Method::Post, "/api/resumes", bind(&PortalApi::addResume), BodyLimit::Upload);
    server.route(Method::Get, "/api/documents", bind(&PortalApi::listDocuments));
    server.route(Method::Post, "/api/documents", bind(&PortalApi::addDocument), BodyLimit::Upload);
    server.route(Method::Get, "/api/stories", bind(&PortalApi::listStories));
    server.route(Method::Post, "/api/stories", bind(&PortalApi::addStory));
    server.route(Method::Get, "/api/stories/<id>", bind(&PortalApi::getStory));
    server.route(Method::Patch, "/api/stories/<id>", bind(&PortalApi::editStory));
    server.route(Method::Delete, "/api/stories/<id>", bind(&PortalApi::deleteStory));
    server.route(Method::Post, "/api/stories/<id>/merge", bind(&PortalApi::mergeStories));
}

// The order matters: the token comes first because keys are stored per user, then the key, then
// the body. The JSON is parsed inside the idempotent part, so the 400 for a malformed body is
// recorded under the key like other answers below 500.
void PortalApi::changeWithJson(const HttpRequest &request, const ReplyPtr &reply,
    const std::function<void(const TokenClaims &, const QJsonObject &)> &action)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    // Capturing by reference holds because run() calls the action before it returns, or not at
    // all. The handlers' own lambdas rely on the same.
    m_idempotency.run(request, reply, user->userId, [&] {
        if (const auto body = requireJson(request, reply))
            action(*user, *body);
    });
}

void PortalApi::listSessions(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto rows = m_sessions.listForUser(user->userId);
    if (!rows)
        return databaseFailure(reply, rows.error());
    QJsonArray sessions;
    for (const SessionRecordRow &row : *rows)
        sessions.append(sessionToJson(row));
    reply->json(200, QJsonObject { { "sessions", sessions } });
}

void PortalApi::createSession(const HttpRequest &request, const ReplyPtr &reply)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        const auto draft = sessionDraftFromJson(body);
        if (!draft)
            return reply->error(400, draft.error());
        // The answer doesn't say which of the two ids failed, nor whether it is unknown or belongs
        // to someone else. The check comes before create(), so a refused draft leaves no session
        // behind.
        if ((draft->resumeId && !m_library.ownsResume(user.userId, *draft->resumeId))
            || (draft->documentId && !m_library.ownsDocument(user.userId, *draft->documentId)))
            return reply->error(400, QStringLiteral("No such resume or document."));
        const auto id = m_sessions.create(user.userId, *draft);
        if (!id)
            return databaseFailure(reply, id.error());
        // The session exists by now, so if it can't be read back the answer is still 201, with the
        // id and an empty session object.
        const auto row = m_sessions.findOwned(user.userId, *id);
        reply->json(201,
            QJsonObject { { "session_id", *id }, { "id", *id },
                { "session", row ? sessionToJson(*row) : QJsonObject() } });
    });
}

void PortalApi::getSession(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto row = m_sessions.findOwned(user->userId, request.pathParams().value(0));
    if (!row)
        return reply->error(404, NotFound);
    reply->json(200, QJsonObject { { "session", sessionToJson(*row) } });
}

// Takes no Idempotency-Key: a repeated delete finds no row and answers 404 instead of a second
// 200.
void PortalApi::deleteSession(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto removed = m_sessions.remove(user->userId, request.pathParams().value(0));
    if (!removed)
        return databaseFailure(reply, removed.error());
    if (!*removed)
        return reply->error(404, NotFound);
    reply->json(200, QJsonObject { { "deleted", true } });
}

void PortalApi::completeSession(const HttpRequest &request, const ReplyPtr &reply)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        const auto completion = sessionCompletionFromJson(body);
        if (!completion)
            return reply->error(400, completion.error());
        const QString id = request.pathParams().value(0);
        const auto outcome = m_sessions.complete(user.userId, id, *completion);
        if (!outcome)
            return databaseFailure(reply, outcome.error());
        // An outcome that is neither NotFound nor Updated passes on to a 200 with the stored
        // session, but starts no notes.
        if (*outcome == CompletionOutcome::NotFound)
            return reply->error(404, NotFound);
        const auto row = m_sessions.findOwned(user.userId, id);
        if (!row)
            return reply->error(404, NotFound);
        // Notes asked for before this (the two requests race) are made from
        // what has just arrived.
        if (*outcome == CompletionOutcome::Updated && !row->notesStatus.isEmpty())
            m_notes.request(*row);
        // request() may just have saved a new notes state, Pending or Generating, so the row read
        // above can be out of date. If the session has gone meanwhile, that older row is sent.
        const auto current = m_sessions.findOwned(user.userId, id);
        reply->json(200, QJsonObject { { "session", sessionToJson(current.value_or(*row)) } });
    });
}

// Answers 202 with the state of the notes, not their text: request() only starts the model, and
// the result is saved on the session when the stream ends.
void PortalApi::sessionAction(const HttpRequest &request, const ReplyPtr &reply)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        if (body.value("action").toString() != QLatin1String("generate_notes"))
            return reply->error(400, QStringLiteral("Unknown action; the one known is \"generate_notes\"."));
        const QString id = request.pathParams().value(0);
        const auto row = m_sessions.findOwned(user.userId, id);
        if (!row)
            return reply->error(404, NotFound);
        // request() aborts a stream still running for the same session, so a repeated call must
        // not reach it while notes are being written. A session at "failed" or "pending" is tried
        // again; one at "ready" keeps its notes.
        const bool alreadyUnderway
            = row->notesStatus == QLatin1String("generating") || row->notesStatus == QLatin1String("ready");
        if (!alreadyUnderway)
            m_notes.request(*row);
        const auto current = m_sessions.findOwned(user.userId, id).value_or(*row);
        reply->json(202,
            QJsonObject { { "notes_status", current.notesStatus }, { "notes_error", current.notesError } });
    });
}

void PortalApi::listResumes(const HttpRequest &request, const ReplyPtr &reply)
{
    // The row type is named because it can't be deduced from lambdas passed as std::function.
    listOwned<ResumeRow>(
        request, reply, "resumes", [this](const QString &userId) { return m_library.resumes(userId); },
        [](const ResumeRow &r) {
            return QJsonObject { { "id", r.id }, { "title", r.title }, { "file_name", r.fileName },
                { "is_active", r.isActive } };
        });
}

void PortalApi::addResume(const HttpRequest &request, const ReplyPtr &reply)
{
    addUpload(request, reply, [this](const QString &userId, const QJsonObject &body, const LibraryUpload &f) {
        // The new row has no id yet and its own active flag is false. The client's wish goes in
        // the last argument, where a missing or non-boolean is_active counts as false.
        return m_library.addResume(
            userId, { {}, f.title, f.fileName, false, f.text }, body.value("is_active").toBool(false));
    });
}

void PortalApi::listDocuments(const HttpRequest &request, const ReplyPtr &reply)
{
    listOwned<DocumentRow>(
        request, reply, "documents", [this](const QString &userId) { return m_library.documents(userId); },
        [](const DocumentRow &d) {
            return QJsonObject { { "id", d.id }, { "title", d.title }, { "file_name", d.fileName },
                { "category", d.category } };
        });
}

void PortalApi::addDocument(const HttpRequest &request, const ReplyPtr &reply)
{
    // The body goes unused here: a document takes no active flag, and its category is already in
    // the upload.
    addUpload(request, reply, [this](const QString &userId, const QJsonObject &, const LibraryUpload &f) {
        return m_library.addDocument(userId, { {}, f.title, f.fileName, f.category, f.text });
    });
}

void PortalApi::listStories(const HttpRequest &request, const ReplyPtr &reply)
{
    // FullyDecoded turns percent codes into characters, so q=a%26b searches for "a&b".
    const QString words = request.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    listOwned<StoryRow>(
        request, reply, "stories",
        [this, words](const QString &userId) { return m_stories.list(userId, words); }, storyToJson);
}

void PortalApi::addStory(const HttpRequest &request, const ReplyPtr &reply)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        const auto story = storyFromJson(body);
        if (!story)
            return reply->error(400, story.error());
        const auto id = m_stories.add(user.userId, *story);
        if (!id)
            return databaseFailure(reply, id.error());
        // As in createSession(), a story that was added but can't be read back still answers 201
        // with its id.
        const auto row = m_stories.findOwned(user.userId, *id);
        reply->json(201, QJsonObject { { "id", *id }, { "story", row ? storyToJson(*row) : QJsonObject() } });
    });
}

void PortalApi::getStory(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto row = m_stories.findOwned(user->userId, request.pathParams().value(0));
    if (!row)
        return reply->error(404, NoSuchStory);
    reply->json(200, QJsonObject { { "story", storyToJson(*row) } });
}

void PortalApi::editStory(const HttpRequest &request, const ReplyPtr &reply)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        const auto edit = storyEditFromJson(body);
        if (!edit)
            return reply->error(400, edit.error());
        const QString id = request.pathParams().value(0);
        const auto edited = m_stories.edit(user.userId, id, *edit);
        if (!edited)
            return databaseFailure(reply, edited.error());
        // A false from edit() skips the lookup and gives the 404. A story deleted between the edit
        // and the lookup ends the same way.
        const auto row = *edited ? m_stories.findOwned(user.userId, id) : std::nullopt;
        if (!row)
            return reply->error(404, NoSuchStory);
        reply->json(200, QJsonObject { { "story", storyToJson(*row) } });
    });
}

void PortalApi::deleteStory(const HttpRequest &request, const ReplyPtr &reply)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto removed = m_stories.remove(user->userId, request.pathParams().value(0));
    if (!removed)
        return databaseFailure(reply, removed.error());
    if (!*removed)
        return reply->error(404, NoSuchStory);
    reply->json(200, QJsonObject { { "deleted", true } });
}

// The story in the path is the one kept and sent back; the one named by other_id is merged into
// it.
void PortalApi::mergeStories(const HttpRequest &request, const ReplyPtr &reply)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        const QString keepId = request.pathParams().value(0);
        const QString otherId = body.value("other_id").toString();
        // A missing or non-string other_id reads as empty. Merging a story with itself is refused
        // here, so merge() gets two different ids.
        if (otherId.isEmpty() || otherId == keepId)
            return reply->error(400, QStringLiteral("\"other_id\" must name another story."));
        const auto merged = m_stories.merge(user.userId, keepId, otherId);
        if (!merged)
            return databaseFailure(reply, merged.error());
        const auto row = *merged ? m_stories.findOwned(user.userId, keepId) : std::nullopt;
        if (!row)
            return reply->error(404, NoSuchStory);
        reply->json(200, QJsonObject { { "story", storyToJson(*row) } });
    });
}

// Shared by the resume, document and story lists: fetch gets the user's rows, toJson shapes one of
// them, and key names the array in the reply. The template's body stands in this source file, so
// code elsewhere can't instantiate it. A user without rows gets a 200 with an empty array, not a
// 404.
template <typename Row>
void PortalApi::listOwned(const HttpRequest &request, const ReplyPtr &reply, const QString &key,
    const std::function<Result<QList<Row>>(const QString &)> &fetch,
    const std::function<QJsonObject(const Row &)> &toJson)
{
    const auto user = m_auth.require(request, reply);
    if (!user)
        return;
    const auto rows = fetch(user->userId);
    if (!rows)
        return databaseFailure(reply, rows.error());
    QJsonArray list;
    for (const Row &row : *rows)
        list.append(toJson(row));
    reply->json(200, QJsonObject { { key, list } });
}

// Holds the steps addResume() and addDocument() share; store is the part that differs. It runs
// inside changeWithJson(), so a retried upload with the same key doesn't add a second copy once
// the first has been recorded.
void PortalApi::addUpload(const HttpRequest &request, const ReplyPtr &reply, const Store &store)
{
    changeWithJson(request, reply, [&](const TokenClaims &user, const QJsonObject &body) {
        const auto fields = uploadFields(body, reply);
        if (!fields)
            return;
        // The whole body is passed as well, because addResume() reads is_active from it, which
        // isn't among the shared fields.
        const auto id = store(user.userId, body, *fields);
        if (!id)
            return databaseFailure(reply, id.error());
        reply->json(201, QJsonObject { { "id", *id } });
    });
}

} // namespace lumivale::server
