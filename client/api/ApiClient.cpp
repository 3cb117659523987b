/*
 * Turns calls from the interface into HTTP requests to two base addresses, the API service and the
 * web portal, and hands each outcome to the caller's callback in a form ready to show. Requests
 * made here pass through send(), which also uses an answer from the portal as the cue to retry
 * saves still waiting in m_saves. toCaller() ties a callback to the lifetime of its context
 * object, and the helpers below build request bodies and read answers. Ending a session takes
 * another path: completeSession() queues two entries in m_saves, and their outcome comes back
 * through signals instead of a callback.
 */
#include "client/api/ApiClient.h"

#include "client/QmlSingletonInstance.h"
#include "client/api/OrderedJsonObject.h"
#include "client/api/PortalRecords.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>

namespace lumivale {

namespace {

// These tags travel inside each OutboxEntry. completeSession() and logSaveFailure() compare
// against the live one, so failures are logged for live sessions and stay quiet for practice ones.
const QString liveOrigin = QStringLiteral("live");
const QString practiceOrigin = QStringLiteral("practice");

// The body as a JSON object, or why it is not one.
Result<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<QJsonObject>::failure(
            QStringLiteral("the answer is not JSON: %1").arg(error.errorString()));
    // Valid JSON may still be an array, so a body of [1, 2] gets past the parse check and is
    // turned down here.
    if (!document.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("the answer is not a JSON object"));
    return document.object();
}

// The body of an answer that came back, or why none did.
Result<QJsonObject> bodyOf(const HttpAnswer &answer)
{
    // The status is not looked at: an error page that happens to be a JSON object would pass as a
    // good body. Callers therefore rule out error statuses before they call this.
    return answer.reached ? jsonObject(answer.body) : Result<QJsonObject>::failure(answer.error);
}

// Wording for logs and failure reasons: an answer with status 503 gives "status 503", while a
// request that got no answer gives its transport error.
QString describe(const HttpAnswer &answer)
{
    return answer.reached ? QStringLiteral("status %1").arg(answer.status) : answer.error;
}

// Encodes everything outside the unreserved characters, so an id such as "a/b" becomes "a%2Fb" and
// stays one path segment. It serves for query values too, where a raw "&" or "+" would change the
// meaning. The result is pure ASCII, so the Latin-1 conversion loses nothing.
QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A missing key yields an invalid QVariant, which converts to an empty string, so absent, empty
// and blank fields all look the same to the callers.
QString trimmedText(const QVariantMap &fields, const QString &key)
{
    return fields.value(key).toString().trimmed();
}

// Because the text is trimmed first, a field holding only spaces also takes the fallback.
QString textOr(const QVariantMap &fields, const QString &key, const QString &fallback)
{
    const QString value = trimmedText(fields, key);
    return value.isEmpty() ? fallback : value;
}

// An id that was not chosen is sent as JSON null, not as an empty string that could be taken for
// an id.
QJsonValue idOrNull(const QVariantMap &fields, const QString &key)
{
    const QString value = trimmedText(fields, key);
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// Every key is sent even when the form left it out: free text becomes an empty string, ids become
// null, and session type, language and model take their defaults.
OrderedJsonObject creationBody(const QVariantMap &fields)
{
    // Kept as a QVariant so that "not given" can be told from "false": a missing value counts as
    // true, and only a value that converts to false turns transcript saving off.
    const QVariant saveTranscript = fields.value(QStringLiteral("save_transcript"));
    return OrderedJsonObject()
        .add(QStringLiteral("session_type"),
            textOr(fields, QStringLiteral("session_type"), QStringLiteral("interview")))
        .add(QStringLiteral("company_name"), trimmedText(fields, QStringLiteral("company_name")))
        .add(QStringLiteral("role"), trimmedText(fields, QStringLiteral("role")))
        .add(QStringLiteral("job_link"), trimmedText(fields, QStringLiteral("job_link")))
        .add(QStringLiteral("job_description"), trimmedText(fields, QStringLiteral("job_description")))
        .add(QStringLiteral("resume_id"), idOrNull(fields, QStringLiteral("resume_id")))
        .add(QStringLiteral("document_id"), idOrNull(fields, QStringLiteral("document_id")))
        .add(
            QStringLiteral("language"), textOr(fields, QStringLiteral("language"), QStringLiteral("English")))
        .add(QStringLiteral("model"), textOr(fields, QStringLiteral("model"), QStringLiteral("gemini")))
        .add(QStringLiteral("ai_instructions"), trimmedText(fields, QStringLiteral("ai_instructions")))
        .add(QStringLiteral("auto_generate"), false)
        .add(QStringLiteral("save_transcript"), !saveTranscript.isValid() || saveTranscript.toBool());
}

// The fields that live and practice endings share. The callers append what is specific to them, so
// the idempotency key can still be added at the end.
OrderedJsonObject completionBody(qint64 elapsedMs, const QString &transcript)
{
    return OrderedJsonObject()
        .add(QStringLiteral("status"), QStringLiteral("completed"))
        .add(QStringLiteral("duration_seconds"), PortalRecords::completionDurationSeconds(elapsedMs))
        .add(QStringLiteral("transcript"), transcript);
}

// Maps the HUD's entries to the portal's names; note that sourceType is sent as "source". An entry
// that is not a map gives an object with four empty strings, so the output has as many items as
// the input.
QList<OrderedJsonObject> suggestionObjects(const QVariantList &suggestions)
{
    QList<OrderedJsonObject> objects;
    for (const QVariant &suggestion : suggestions) {
        const QVariantMap entry = suggestion.toMap();
        OrderedJsonObject object
            = OrderedJsonObject()
                  .add(QStringLiteral("question"), entry.value(QStringLiteral("question")).toString())
                  .add(QStringLiteral("answer"), entry.value(QStringLiteral("answer")).toString())
                  .add(QStringLiteral("timestamp"), entry.value(QStringLiteral("timestamp")).toString())
                  .add(QStringLiteral("source"), entry.value(QStringLiteral("sourceType")).toString());
        // Only a timed answer has one.
        if (const QString latency = entry.value(QStringLiteral("latency")).toString(); !latency.isEmpty())
            object.add(QStringLiteral("latency"), latency);
        // Like latency, stories are left out entirely when there are none, instead of being sent
        // as an empty list.
        if (const QVariantList stories = entry.value(QStringLiteral("stories")).toList(); !stories.isEmpty())
            object.add(QStringLiteral("stories"), QJsonValue::fromVariant(stories));
        objects.append(object);
    }
    return objects;
}

} // namespace

// m_saves is built from m_http, and members are constructed in the order the class declares them,
// so m_http must stay declared before m_saves.
ApiClient::ApiClient(ServiceAddresses addresses, QNetworkAccessManager *network, SessionOutbox outbox,
    StoredToken storedToken, QObject *parent)
    : QObject(parent)
    , m_addresses(std::move(addresses))
    , m_http(network)
    , m_storedToken(std::move(storedToken))
    , m_saves(m_http, std::move(outbox))
{
    // Connects one signal to another: a delivery is passed on to listeners of this object without
    // any code in between.
    connect(&m_saves, &SessionSaveDelivery::delivered, this, &ApiClient::pendingSaveDelivered);
    connect(&m_saves, &SessionSaveDelivery::failed, this, &ApiClient::logSaveFailure);
    // The end of a pause comes back to this class because retryPendingSaves() is where the current
    // stored token is looked up.
    connect(&m_saves, &SessionSaveDelivery::retryDue, this, &ApiClient::retryPendingSaves);
}

// QML calls this to obtain the singleton; both engine arguments are ignored. The application must
// have registered its instance first, otherwise the result is null and a critical message is
// logged.
ApiClient *ApiClient::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<ApiClient>::get();
}

// Plain joining of text, so path must begin with a slash and any variable part must already have
// gone through pathSegment(). Taking the base fully encoded keeps its existing escapes intact when
// the joined text is parsed again.
QUrl ApiClient::webUrl(const QString &path) const
{
    return QUrl(m_addresses.webBaseUrl.toString(QUrl::FullyEncoded) + path);
}

QUrl ApiClient::apiUrl(const QString &path) const
{
    return QUrl(m_addresses.apiBaseUrl.toString(QUrl::FullyEncoded) + path);
}

// Compares scheme, host and port, not the path. port() is -1 when the URL names none, so an
// explicit default port does not equal an omitted one; URLs from webUrl() match because they start
// from the same base. If both services share an origin, API requests count as portal requests too.
bool ApiClient::isPortal(const QUrl &url) const
{
    const QUrl &portal = m_addresses.webBaseUrl;
    return url.scheme() == portal.scheme() && url.host() == portal.host() && url.port() == portal.port();
}

// A token passed in wins. The check on m_storedToken matters because calling an empty
// std::function throws; without a source, or with nothing stored, the result is an empty string.
QString ApiClient::tokenOrStored(const QString &token) const
{
    if (!token.isEmpty() || !m_storedToken)
        return token;
    return m_storedToken().value_or(QString());
}

// Any answer from the portal, even an error status, shows that it is reachable and so prompts a
// retry of pending saves. m_saves holds its own way to m_http and does not come through here.
void ApiClient::send(HttpRequest request, std::function<void(const HttpAnswer &)> done)
{
    const bool reachesPortal = isPortal(request.url);
    m_http.send(request, [this, reachesPortal, done = std::move(done)](const HttpAnswer &answer) {
        // The caller gets its answer before the retry starts, so whatever it changes in response,
        // such as the stored token, is already in place when retryPendingSaves() reads it.
        done(answer);
        if (reachesPortal && answer.reached) {
            m_saves.portalAnswered();
            retryPendingSaves();
        }
    });
}

// Wraps a callback of any signature. QPointer becomes null when the context is destroyed, so a
// late answer is dropped instead of reaching a dead screen. The assertion is absent from release
// builds, where a null context would mean that no answer ever arrives.
template <typename Done> Done ApiClient::toCaller(QObject *context, Done done)
{
    Q_ASSERT(context);
    return [context = QPointer<QObject>(context), done = std::move(done)](const auto &...answer) {
        if (context)
            done(answer...);
    };
}

// The first value applies to both verifyToken() and fetchSession(), which read it while building
// each request; requests already sent keep the deadline they had.
void ApiClient::setDeadlines(std::chrono::milliseconds tokenCheck, std::chrono::milliseconds saves)
{
    m_tokenCheckDeadline = tokenCheck;
    m_saves.setDeadline(saves);
}

void ApiClient::verifyToken(const QString &token, QObject *context, TokenVerified done)
{
    // The token travels in the query here, hence the encoding and the empty token argument to
    // make().
    HttpRequest request = HttpRequest::make(
        "GET", apiUrl(QStringLiteral("/api/session/verify-token?token=") + pathSegment(token)), {});
    request.tokenInUrl = token;
    // A hung service must not hold the start-up on the loading screen.
    request.deadline = m_tokenCheckDeadline;
    send(request, [done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
        // Captures done by reference, which holds only because it is called within this handler
        // and never stored.
        const auto trustLocalToken
            = [&done] {
                  qWarning().noquote()
                      << "[Lumivale Desktop] Token verification network check offline, trusting local token.";
                  done(TokenVerdict { true, {}, false });
              };
        if (!answer.reached)
            return trustLocalToken();
        // Must come before the general status check below, which would otherwise treat a refusal
        // as service trouble and keep the token.
        if (answer.status == 401 || answer.status == 403)
            return done(TokenVerdict { false, {}, true });
        // A service in trouble (5xx, 408, 429, ...) says nothing about the token.
        if (!answer.succeeded()) {
            qWarning().noquote().nospace() << "[Lumivale Desktop] Token verification answered with status "
                                           << answer.status << ", keeping local token.";
            return done(TokenVerdict { true, {}, false });
        }
        // Only text that is not JSON at all means the service is not really there;
        // any JSON without "valid": true is a no.
        QJsonParseError error {};
        const QJsonDocument body = QJsonDocument::fromJson(answer.body, &error);
        if (error.error != QJsonParseError::NoError)
            return trustLocalToken();
        // An array or other non-object gives an empty object here, so "valid" is missing and the
        // verdict is no. The comparison is strict about type: the string "true" or the number 1
        // does not count as true.
        const QJsonObject claims = body.object();
        done(TokenVerdict { claims.value(QStringLiteral("valid")) == QJsonValue(true),
            claims.value(QStringLiteral("email")).toString(), true });
    });
}

// Uses the token exactly as given, with no fallback to the stored one.
void ApiClient::fetchSessions(const QString &token, QObject *context, SessionsFetched done)
{
    using Sessions = Result<QVariantList>;
    send(HttpRequest::make("GET", webUrl(QStringLiteral("/api/sessions")), token),
        [done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
            // Error statuses are handled before the body is read, so a 500 gives the user "The
            // portal answered with status 500." whatever its body holds.
            if (answer.reached && !answer.succeeded())
                return done(Sessions::failure(
                    QStringLiteral("The portal answered with status %1.").arg(answer.status)));
            const Result<QJsonObject> body = bodyOf(answer);
            if (!body) {
                // The technical reason goes to the log, while the user gets one of two short
                // sentences depending on whether an answer arrived.
                qWarning().noquote() << "[SessionSelect] Error fetching sessions from web API:"
                                     << body.error();
                return done(Sessions::failure(answer.reached
                        ? QStringLiteral("The portal's answer could not be read.")
                        : QStringLiteral("The portal could not be reached.")));
            }
            // A missing or non-array "sessions" reads as an empty array, so it leads to an empty
            // list and not to a failure.
            done(PortalRecords::listableSessions(
                body->value(QStringLiteral("sessions")).toArray(), QDateTime::currentDateTime()));
        });
}

void ApiClient::createSession(
    const QVariantMap &fields, const QString &token, QObject *context, SessionCreated done)
{
    using Created = Result<QString>;
    send(HttpRequest::make("POST", webUrl(QStringLiteral("/api/sessions")), tokenOrStored(token),
             creationBody(fields).toJson()),
        [done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
            // Covers an unreachable portal as well as an error status; both give the user the same
            // message, and the body is written to the log.
            if (!answer.succeeded()) {
                qWarning().noquote() << "[Desktop Create Session] Error response:"
                                     << QString::fromUtf8(answer.body);
                return done(Created::failure(
                    QStringLiteral("Could not create session. Please make sure the service is running.")));
            }
            const Result<QJsonObject> body = jsonObject(answer.body);
            if (!body) {
                qCritical().noquote() << "[Desktop Create Session] Error:" << body.error();
                return done(Created::failure(body.error()));
            }
            // A session made without a readable id still exists: the list shows it at the next load.
            done(PortalRecords::createdSessionId(*body).value_or(QString()));
        });
}

void ApiClient::fetchSession(
    const QString &sessionId, const QString &token, QObject *context, SessionFetched done)
{
    HttpRequest request
        = HttpRequest::make("GET", webUrl(QStringLiteral("/api/sessions/") + pathSegment(sessionId)), token);
    // A hung portal must not hold a deep link on its way to the connect screen.
    request.deadline = m_tokenCheckDeadline;
    send(request, [sessionId, done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
        // Folds all three ways to fail (no answer, error status, unreadable body) into one Result,
        // so there is a single place to log and give up.
        const Result<QJsonObject> body
            = answer.succeeded() ? jsonObject(answer.body) : Result<QJsonObject>::failure(describe(answer));
        if (!body) {
            qWarning().noquote() << "[Lumivale Desktop] Could not fetch the session of a deep link:"
                                 << body.error();
            return done(std::nullopt);
        }
        // Accepts both shapes of answer: {"session": {...}} is unwrapped, and an object without
        // such a member is taken as the record itself.
        const QJsonValue wrapped = body->value(QStringLiteral("session"));
        QVariantMap record = PortalRecords::sessionWithDefaults(
            wrapped.isObject() ? wrapped.toObject() : *body, QDateTime::currentDateTime());
        if (record.value(QStringLiteral("id")).toString().isEmpty())
            record.insert(QStringLiteral("id"), sessionId);
        done(record);
    });
}

// Nobody is told the outcome, but the request still goes through send(), so an answer to it can
// trigger a retry of pending saves.
void ApiClient::deleteSession(const QString &sessionId, const QString &token)
{
    send(
        HttpRequest::make("DELETE", webUrl(QStringLiteral("/api/sessions/") + pathSegment(sessionId)), token),
        [](const HttpAnswer &) {});
}

// Adds the suggestions to the shared completion fields before completeSession() appends the key.
void ApiClient::completeLiveSession(const QString &sessionId, const QString &token, qint64 elapsedMs,
    const QString &transcript, const QVariantList &suggestions)
{
    completeSession(sessionId, token,
        completionBody(elapsedMs, transcript)
            .add(QStringLiteral("ai_suggestions"), suggestionObjects(suggestions)),
        liveOrigin);
}

void ApiClient::completePracticeSession(
    const QString &sessionId, const QString &token, qint64 elapsedMs, const QString &transcript)
{
    completeSession(sessionId, token, completionBody(elapsedMs, transcript), practiceOrigin);
}

void ApiClient::completeSession(
    const QString &sessionId, const QString &token, OrderedJsonObject completion, const QString &origin)
{
    // Without an id there is nothing to address, so no session is marked as ended, no signal is
    // sent and nothing is queued.
    if (sessionId.isEmpty())
        return;
    // Recorded before the signal, so a slot that calls hasEnded() already gets true. It also holds
    // when the outbox cannot keep the save, since the session is over for the user either way.
    m_endedSessions.insert(sessionId);
    emit sessionEnded(sessionId);
    // Each id serves as both the outbox entry's id and the idempotency key in its body. The body
    // is serialised once with that key, so a later attempt from the stored entry repeats the same
    // key. Save and notes need separate ids because they are separate requests.
    const QString saveId = SessionOutbox::newId();
    const QString notesId = SessionOutbox::newId();
    const QString sessionPath = QStringLiteral("/api/sessions/") + pathSegment(sessionId);
    // The key goes last, after the fields the portal has always read.
    const QList<OutboxEntry> entries {
        { saveId, "PATCH", webUrl(sessionPath),
            completion.add(QStringLiteral("idempotency_key"), saveId).toJson(), origin, {}, {} },
        { notesId, "POST", webUrl(sessionPath + QStringLiteral("/ai")),
            OrderedJsonObject()
                .add(QStringLiteral("action"), QStringLiteral("generate_notes"))
                .add(QStringLiteral("idempotency_key"), notesId)
                .toJson(),
            origin, {}, {} },
    };
    // The token is settled now, at the moment the session ends. The returned status tells whether
    // the entries were kept; delivery problems arrive later through logSaveFailure().
    const Status kept = m_saves.send(entries, tokenOrStored(token));
    if (!kept && origin == liveOrigin)
        qCritical().noquote() << "[InterviewHUD] Error saving session on end:" << kept.error();
}

void ApiClient::logSaveFailure(const OutboxEntry &entry, const HttpAnswer &answer) const
{
    if (entry.origin != liveOrigin)
        return;
    // The method tells the two entries of a session apart: completeSession() makes the save a
    // PATCH and the notes request a POST.
    if (entry.method == "PATCH")
        qWarning().noquote() << "[InterviewHUD] Web session save error:" << describe(answer);
    else
        qWarning().noquote() << "[InterviewHUD] AI notes generation trigger error:" << describe(answer);
}

// Runs at start-up, after portal answers and when a pause ends, so it must be cheap when idle: the
// stored token is looked up only if something is pending.
void ApiClient::retryPendingSaves()
{
    if (m_saves.hasPending())
        m_saves.sendPending(tokenOrStored({}));
}

// An empty token names no account, so the outbox is left as it is.
void ApiClient::forgetAccount(const QString &token)
{
    if (!token.isEmpty())
        m_saves.forgetAccount(token);
}

void ApiClient::fetchResumes(const QString &token, QObject *context, ListFetched done)
{
    fetchList(token, QStringLiteral("/api/resumes"), QStringLiteral("resumes"), QStringLiteral("Resumes"),
        &PortalRecords::preselectedResumeId, context, std::move(done));
}

void ApiClient::fetchDocuments(const QString &token, QObject *context, ListFetched done)
{
    fetchList(token, QStringLiteral("/api/documents"), QStringLiteral("documents"),
        QStringLiteral("Documents"), &PortalRecords::preselectedDocumentId, context, std::move(done));
}

// Shared by resumes and documents, which differ in path, array key, log label and the function
// that picks the preselected id. The lambda copies these by value because the reference parameters
// are gone by the time the answer comes.
void ApiClient::fetchList(const QString &token, const QString &path, const QString &arrayKey,
    const QString &label, QString (*preselect)(const QJsonArray &), QObject *context, ListFetched done)
{
    send(HttpRequest::make("GET", webUrl(path), tokenOrStored(token)),
        [=, done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
            if (answer.reached && !answer.succeeded()) {
                qWarning().noquote() << QStringLiteral("[Desktop Modal] %1 responded with status %2")
                                            .arg(path)
                                            .arg(answer.status);
                return done({}, {});
            }
            const Result<QJsonObject> body = bodyOf(answer);
            if (!body) {
                qWarning().noquote() << QStringLiteral("[Desktop Modal] %1 fetch rejected:").arg(label)
                                     << body.error();
                return done({}, {});
            }
            // A missing or null list is an ordinary empty one, so {"resumes": null} passes
            // quietly, while {"resumes": "x"} is logged. Both end with no items, but only the
            // first goes through preselect.
            const QJsonValue list = body->value(arrayKey);
            if (!list.isArray() && !list.isUndefined() && !list.isNull()) {
                qWarning().noquote() << "[Desktop Modal] Error fetching resumes/documents:"
                                     << QStringLiteral("\"%1\" is not a list").arg(arrayKey);
                return done({}, {});
            }
            done(list.toArray().toVariantList(), preselect(list.toArray()));
        });
}

// An error status yields no questions and no log line; with atPracticeStart set, a missing or
// unreadable answer is logged.
void ApiClient::generateQuestions(const QString &jobTitle, const QString &token, bool atPracticeStart,
    QObject *context, QuestionsGenerated done)
{
    const QByteArray body = OrderedJsonObject().add(QStringLiteral("job_title"), jobTitle).toJson();
    send(HttpRequest::make(
             "POST", apiUrl(QStringLiteral("/api/mock-interview/generate-questions")), token, body),
        [atPracticeStart, done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
            if (answer.reached && !answer.succeeded())
                return done(std::nullopt);
            const Result<QJsonObject> body = bodyOf(answer);
            if (!body) {
                if (atPracticeStart)
                    qWarning().noquote()
                        << "[MockHUD] Using default practice question suite:" << body.error();
                return done(std::nullopt);
            }
            QStringList questions;
            // Entries that are not strings are skipped, so ["A", 7, "B"] gives two questions. If
            // none remain, the caller gets no value instead of an empty list, and so keeps its
            // current questions.
            for (const QJsonValue &question : body->value(QStringLiteral("questions")).toArray()) {
                if (question.isString())
                    questions.append(question.toString());
            }
            if (questions.isEmpty())
                return done(std::nullopt);
            done(questions);
        });
}

void ApiClient::evaluateResponse(const QString &jobTitle, const QString &questionText,
    const QString &candidateResponse, const QString &token, QObject *context, ResponseEvaluated done)
{
    using Evaluation = Result<QVariantMap>;
    const QByteArray body = OrderedJsonObject()
                                .add(QStringLiteral("job_title"), jobTitle)
                                .add(QStringLiteral("question_text"), questionText)
                                .add(QStringLiteral("candidate_response"), candidateResponse)
                                .add(QStringLiteral("model"), QStringLiteral("gemini"))
                                .toJson();
    send(HttpRequest::make(
             "POST", apiUrl(QStringLiteral("/api/mock-interview/evaluate-response")), token, body),
        [done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
            // The fixed text stands for any error status; for a missing or unreadable answer the
            // caller gets the specific reason instead.
            if (answer.reached && !answer.succeeded())
                return done(Evaluation::failure(QStringLiteral("Evaluation request failed")));
            const Result<QJsonObject> body = bodyOf(answer);
            if (!body)
                return done(Evaluation::failure(body.error()));
            done(PortalRecords::practiceEvaluation(*body));
        });
}

void ApiClient::fetchIdealAnswer(const QString &jobTitle, const QString &questionText, const QString &token,
    QObject *context, IdealAnswerFetched done)
{
    const QByteArray body = OrderedJsonObject()
                                .add(QStringLiteral("job_title"), jobTitle)
                                .add(QStringLiteral("question_text"), questionText)
                                .add(QStringLiteral("model"), QStringLiteral("gemini"))
                                .toJson();
    send(HttpRequest::make("POST", apiUrl(QStringLiteral("/api/mock-interview/ideal-answer")), token, body),
        [done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
            // The service did answer, so the built-in text is not offered.
            if (answer.reached && !answer.succeeded())
                return done(IdealAnswer { std::nullopt, false });
            const Result<QJsonObject> body = bodyOf(answer);
            // Reached both when no answer came and when a successful answer is not a JSON object;
            // each asks for the fallback.
            if (!body)
                return done(IdealAnswer { std::nullopt, true });
            const QJsonValue idealAnswer = body->value(QStringLiteral("ideal_answer"));
            // A readable answer without a string here leaves the caller with neither text nor
            // fallback. An empty string still counts as text.
            if (!idealAnswer.isString())
                return done(IdealAnswer { std::nullopt, false });
            done(IdealAnswer { idealAnswer.toString(), false });
        });
}

// The samples are sent as they are, with no container: at 16000 samples of 2 bytes on one channel,
// a second of speech is 32000 bytes.
void ApiClient::transcribePracticeAudio(
    const QByteArray &pcm, const QString &token, QObject *context, TranscriptionDone done)
{
    // The body is audio, not JSON: the type header below replaces the JSON one.
    HttpRequest request = HttpRequest::make(
        "POST", apiUrl(QStringLiteral("/api/practice/transcribe")), tokenOrStored(token), pcm);
    request.extraHeaders.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("audio/L16; rate=16000; channels=1")));
    send(request, [done = toCaller(context, std::move(done))](const HttpAnswer &answer) {
        // The failure carries no reason because done receives the whole HttpAnswer and can work
        // out the cause from it.
        const Result<QJsonObject> body
            = answer.succeeded() ? bodyOf(answer) : Result<QJsonObject>::failure({});
        // A failed read becomes a null value, which is not a string, so one test below covers
        // failure, a missing "text" and a "text" of the wrong type.
        const QJsonValue text = body ? body->value(QStringLiteral("text")) : QJsonValue();
        done(text.isString() ? std::optional<QString>(text.toString()) : std::nullopt, answer);
    });
}

} // namespace lumivale
