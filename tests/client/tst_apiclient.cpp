/*
 * Runs a real ApiClient against a recording HTTP server and checks both ends: the exact bytes of
 * each request, and what the caller hears back. Table-driven cases keep their rows in a matching
 * _data slot, often with the client call itself stored as a column. Calls return before their
 * answer exists, so a case starts the request, lets the event loop run through a QTRY macro or a
 * recorder's wait, and then compares. Servers can answer at once, hold requests to control the
 * order of answers, or be replaced by an unused port to play a portal that is down. Log lines are
 * part of the tested behaviour: LogCapture must exist before the call whose output it should see.
 */
#include "client/api/ApiClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingHttpServer.h"
#include "tests/support/ReplyRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

using namespace lumivale;

using ClientCall = std::function<void(ApiClient &)>;
// Lets QTest keep the function in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(ClientCall)
// One request whose answer the caller hears as a text.
using Asking = std::function<void(ApiClient &, QObject *caller, std::function<void(const QString &)> heard)>;
// The alias matters here: the macro takes one argument, and the commas in the full std::function
// type would split it.
Q_DECLARE_METATYPE(Asking)

namespace {

// Row "1 token check" spells this value out in its target, so the two change together. The failure
// cases also search the log for it, so it must not be a text that a log line could contain by
// chance.
const QString token = QStringLiteral("tok-1");

// For a request whose answer the case does not read.
const auto ignored = [](const auto &...) {};

// The target is compared whole, query included: "/api/sessions" does not match "/api/sessions/s1".
// The first match in order of arrival wins. Read the result before the event loop runs again,
// since it points at an entry of a list that grows with new requests.
const RecordingHttpServer::Request *findRequest(
    const RecordingHttpServer &server, const QByteArray &method, const QByteArray &target)
{
    for (const RecordingHttpServer::Request &request : server.requests()) {
        if (request.method == method && request.target == target)
            return &request;
    }
    // Null means "not arrived yet", which lets QTRY_VERIFY poll this function until the request is
    // there.
    return nullptr;
}

} // namespace

// The helpers stay outside "private slots", because QTest runs each private slot as a test case,
// apart from the _data slots and its own setup and cleanup names.
class ApiClientTest : public QObject {
    Q_OBJECT

private:
    // Without a stored token the provider returns nullopt, so a request can carry only the token
    // passed to the call. The lambda holds its own copy of the token and does not depend on this
    // frame.
    std::unique_ptr<ApiClient> clientFor(const QUrl &base, std::optional<QString> storedToken = std::nullopt)
    {
        // Only the first and third addresses are filled, both with the test server; the other two
        // stay empty because no case here calls on them.
        const ServiceAddresses addresses { base, QUrl(), base, QUrl() };
        // The client refers to m_network, which is a member of the test object and so outlives the
        // clients that the cases create.
        return std::make_unique<ApiClient>(
            addresses, &m_network, SessionOutbox(freshDirectory()), [storedToken] { return storedToken; });
    }

    // A client of the server answering status and body; status 0: of a portal that is down.
    std::unique_ptr<ApiClient> clientAnswered(RecordingHttpServer &server, int status, const QByteArray &body)
    {
        // The answer is set before the client exists, so no request can meet the server's default
        // one. With status 0 it is set but not used, because the client is then pointed at another
        // port.
        server.respondWith(status, body);
        // For status 0 the server object keeps running; only the address differs, so the
        // connection is refused instead of answered.
        return clientFor(
            status ? server.url() : RecordingHttpServer::urlFor(RecordingHttpServer::unusedPort()));
    }

    // Each client its own outbox: a save left pending by one case must not
    // be retried into the next case's server.
    QString freshDirectory()
    {
        // QTemporaryDir deletes its directory when destroyed. Keeping it in the member makes the
        // path last as long as the test object, well past the client whose outbox uses it.
        m_directories.push_back(std::make_unique<QTemporaryDir>());
        return m_directories.back()->path();
    }

    // Shared by the clients of all cases, so its cookie jar and connections carry over from one
    // case to the next.
    QNetworkAccessManager m_network;
    std::vector<std::unique_ptr<QTemporaryDir>> m_directories;

private slots:
    // Each row pairs one client call with the complete request it must cause. Bodies are compared
    // byte for byte, so the order of the JSON keys counts too. {KEY} stands for the idempotency
    // key, which is not known until the request has been sent.
    void requestsAreSentAsTheServicesExpectThem_data()
    {
        // Values must be streamed in this order and with exactly these types. That is why lambdas
        // are wrapped in ClientCall and texts in QByteArray: QTest would store a bare literal as a
        // QString, which does not fit the column.
        QTest::addColumn<ClientCall>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("body");

        const QByteArray bearer = "Bearer " + token.toUtf8();
        // The one call here that carries the token in its query and sends no Authorization header,
        // hence the empty third value.
        QTest::newRow("1 token check")
            << ClientCall([](ApiClient &c) { c.verifyToken(token, &c, ignored); }) << QByteArray("GET")
            << QByteArray("/api/session/verify-token?token=tok-1") << QByteArray() << QByteArray();
        QTest::newRow("2 session list")
            << ClientCall([](ApiClient &c) { c.fetchSessions(token, &c, ignored); }) << QByteArray("GET")
            << QByteArray("/api/sessions") << bearer << QByteArray();
        // Shows trimming and defaults: " Acme " becomes "Acme" and "Engineer\n" becomes
        // "Engineer". An empty job_link stays an empty text, while a null resume_id and an absent
        // document_id both become JSON null.
        QTest::newRow("3 create, nothing optional")
            << ClientCall([](ApiClient &c) {
                   c.createSession(
                       { { "company_name", " Acme " }, { "role", "Engineer\n" }, { "job_link", "" },
                           { "job_description", "  Build things  " }, { "resume_id", QVariant() } },
                       token, &c, ignored);
               })
            << QByteArray("POST") << QByteArray("/api/sessions") << bearer
            << QByteArray(
                   R"({"session_type":"interview","company_name":"Acme","role":"Engineer","job_link":"",)"
                   R"("job_description":"Build things","resume_id":null,"document_id":null,)"
                   R"("language":"English","model":"gemini","ai_instructions":"","auto_generate":false,)"
                   R"("save_transcript":true})");
        // Given values replace the defaults, and save_transcript false must survive rather than
        // fall back to true. The description's quotes must arrive escaped. auto_generate is not
        // given, so it is still sent as false.
        QTest::newRow("3 create, every choice made")
            << ClientCall([](ApiClient &c) {
                   c.createSession(
                       { { "session_type", "mock" }, { "company_name", "Acme" }, { "role", "Engineer" },
                           { "job_link", " https://jobs.example/1 " },
                           { "job_description", "Build \"things\"" }, { "resume_id", "r1" },
                           { "document_id", "d1" }, { "language", "French" }, { "model", "chatgpt" },
                           { "ai_instructions", " Be brief " }, { "save_transcript", false } },
                       token, &c, ignored);
               })
            << QByteArray("POST") << QByteArray("/api/sessions") << bearer
            << QByteArray(R"({"session_type":"mock","company_name":"Acme","role":"Engineer",)"
                          R"("job_link":"https://jobs.example/1","job_description":"Build \"things\"",)"
                          R"("resume_id":"r1","document_id":"d1","language":"French","model":"chatgpt",)"
                          R"("ai_instructions":"Be brief","auto_generate":false,"save_transcript":false})");
        QTest::newRow("4 one session")
            << ClientCall([](ApiClient &c) { c.fetchSession("s1", token, &c, ignored); }) << QByteArray("GET")
            << QByteArray("/api/sessions/s1") << bearer << QByteArray();
        QTest::newRow("5 delete") << ClientCall([](ApiClient &c) { c.deleteSession("s1", token); })
                                  << QByteArray("DELETE") << QByteArray("/api/sessions/s1") << bearer
                                  << QByteArray();
        // Shared by the "6 live session end" and "7 notes" rows, because this one call causes two
        // requests: the PATCH that saves the session and the POST that asks for notes. Each row
        // looks for one of them.
        const ClientCall endLive = [](ApiClient &c) {
            // 1600 ms is sent as duration_seconds 2. In the suggestion, id is dropped and
            // sourceType is renamed to source.
            c.completeLiveSession("s1", token, 1600, "10:00 You: hello",
                { QVariantMap { { "id", "1" }, { "question", "Why?" }, { "answer", "Because" },
                    { "timestamp", "10:01" }, { "sourceType", "audio" } } });
        };
        QTest::newRow("6 live session end")
            << endLive << QByteArray("PATCH") << QByteArray("/api/sessions/s1") << bearer
            << QByteArray(R"({"status":"completed","duration_seconds":2,"transcript":"10:00 You: hello",)"
                          R"("ai_suggestions":[{"question":"Why?","answer":"Because","timestamp":"10:01",)"
                          R"("source":"audio"}],"idempotency_key":"{KEY}"})");
        // 400 ms must become 1 second; plain rounding would give 0. A practice session sends no
        // ai_suggestions key at all, not an empty list.
        QTest::newRow("6 practice session end")
            << ClientCall([](ApiClient &c) { c.completePracticeSession("s1", token, 400, "Q: Why?"); })
            << QByteArray("PATCH") << QByteArray("/api/sessions/s1") << bearer
            << QByteArray(R"({"status":"completed","duration_seconds":1,"transcript":"Q: Why?",)"
                          R"("idempotency_key":"{KEY}"})");
        QTest::newRow("7 notes") << endLive << QByteArray("POST") << QByteArray("/api/sessions/s1/ai")
                                 << bearer
                                 << QByteArray(R"({"action":"generate_notes","idempotency_key":"{KEY}"})");
        QTest::newRow("8 resumes") << ClientCall([](ApiClient &c) { c.fetchResumes(token, &c, ignored); })
                                   << QByteArray("GET") << QByteArray("/api/resumes") << bearer
                                   << QByteArray();
        QTest::newRow("9 documents") << ClientCall([](ApiClient &c) { c.fetchDocuments(token, &c, ignored); })
                                     << QByteArray("GET") << QByteArray("/api/documents") << bearer
                                     << QByteArray();
        QTest::newRow("10 questions")
            << ClientCall([](ApiClient &c) { c.generateQuestions("Engineer", token, true, &c, ignored); })
            << QByteArray("POST") << QByteArray("/api/mock-interview/generate-questions") << bearer
            << QByteArray(R"({"job_title":"Engineer"})");
        // The call names no model, yet the body must carry "gemini"; the ideal answer row expects
        // the same.
        QTest::newRow("11 evaluation")
            << ClientCall([](ApiClient &c) {
                   c.evaluateResponse("Engineer", "Why?", "Because", token, &c, ignored);
               })
            << QByteArray("POST") << QByteArray("/api/mock-interview/evaluate-response") << bearer
            << QByteArray(R"({"job_title":"Engineer","question_text":"Why?","candidate_response":"Because",)"
                          R"("model":"gemini"})");
        QTest::newRow("12 ideal answer")
            << ClientCall([](ApiClient &c) { c.fetchIdealAnswer("Engineer", "Why?", token, &c, ignored); })
            << QByteArray("POST") << QByteArray("/api/mock-interview/ideal-answer") << bearer
            << QByteArray(R"({"job_title":"Engineer","question_text":"Why?","model":"gemini"})");
        // An empty token must leave the Authorization header out, not send "Bearer " with nothing
        // behind it.
        QTest::newRow("2 with no token known")
            << ClientCall([](ApiClient &c) { c.fetchSessions({}, &c, ignored); }) << QByteArray("GET")
            << QByteArray("/api/sessions") << QByteArray() << QByteArray();
    }

    void requestsAreSentAsTheServicesExpectThem()
    {
        QFETCH(ClientCall, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, body);

        // Declared before the client, so it is destroyed after it and is still listening while the
        // client goes away.
        RecordingHttpServer server;
        const auto client = clientFor(server.url());
        call(*client);
        // Searches all requests instead of taking the first, since one call may send several. The
        // wait is needed because the request leaves only once the event loop runs.
        QTRY_VERIFY(findRequest(server, method, target));
        const RecordingHttpServer::Request &request = *findRequest(server, method, target);

        QCOMPARE(request.header("Authorization"), authorization);
        // Comparing values alone could not tell a missing header from an empty one, so presence is
        // checked separately.
        QCOMPARE(request.hasHeader("Authorization"), !authorization.isEmpty());
        // A request without a body must not announce a content type.
        QCOMPARE(request.hasHeader("Content-Type"), !body.isEmpty());
        if (!body.isEmpty())
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The key differs from run to run, so the expected body takes it from the request's own
        // header. The comparison below then also proves that header and body carry the same key.
        if (body.contains("{KEY}")) {
            QVERIFY(!request.header("Idempotency-Key").isEmpty());
            body.replace("{KEY}", request.header("Idempotency-Key"));
        }
        QCOMPARE(request.body, body);
        // The network manager is shared between cases, so a cookie kept from an earlier answer
        // would show up here.
        QVERIFY(!request.hasHeader("Cookie"));
    }

    void screensWithoutATokenUseTheStoredOne()
    {
        RecordingHttpServer server;
        const auto client = clientFor(server.url(), QStringLiteral("stored"));
        client->fetchResumes({}, client.get(), ignored);
        client->fetchSessions({}, client.get(), ignored);
        // Both requests must have arrived before the lookups below, which dereference the result
        // of findRequest without a null check.
        QTRY_COMPARE(server.requests().size(), 2);
        QCOMPARE(
            findRequest(server, "GET", "/api/resumes")->header("Authorization"), QByteArray("Bearer stored"));
        // The session list uses the screen's token only.
        QVERIFY(!findRequest(server, "GET", "/api/sessions")->hasHeader("Authorization"));
    }

    // Only a clear no is a no; a service in trouble or silent leaves the token trusted.
    void tokenCheck_data()
    {
        // The three results vary independently. A verdict can be valid without having been
        // answered (500), and trustedOffline says only whether the "trusting local token" line is
        // logged.
        QTest::addColumn<int>("status"); // 0: nothing listens; -1: takes the request, never answers
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("trustedOffline");

        // Only a JSON true counts as a yes: a missing field, the text "true" and an array are all
        // answered refusals.
        QTest::newRow("valid true") << 200 << QByteArray(R"({"valid":true})") << true << true << false;
        QTest::newRow("valid false") << 200 << QByteArray(R"({"valid":false})") << false << true << false;
        QTest::newRow("valid missing") << 200 << QByteArray(R"({"user":"a"})") << false << true << false;
        QTest::newRow("valid as text") << 200 << QByteArray(R"({"valid":"true"})") << false << true << false;
        QTest::newRow("JSON but no object") << 200 << QByteArray("[true]") << false << true << false;
        // The status outweighs the body: the token is refused although the body says valid.
        QTest::newRow("401") << 401 << QByteArray(R"({"valid":true})") << false << true << false;
        QTest::newRow("403") << 403 << QByteArray("{}") << false << true << false;
        // The reverse of the 401 row: the body says invalid, but a server error is no verdict, so
        // the token stays valid and unanswered.
        QTest::newRow("500") << 500 << QByteArray(R"({"valid":false})") << true << false << false;
        QTest::newRow("503") << 503 << QByteArray("Service Unavailable") << true << false << false;
        // 408 and 429 are 4xx codes but say nothing about the token, so they count with the 5xx
        // ones and not with 401 and 403.
        QTest::newRow("408") << 408 << QByteArray("{}") << true << false << false;
        QTest::newRow("429") << 429 << QByteArray(R"({"valid":false})") << true << false << false;
        QTest::newRow("refused connection") << 0 << QByteArray() << true << false << true;
        QTest::newRow("never answers") << -1 << QByteArray() << true << false << true;
        // A 200 that cannot be parsed is treated like an unreachable portal, log line included.
        // Compare "[true]", which parses and therefore counts as a refusal.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << true << false << true;
    }

    void tokenCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(bool, answered);
        QFETCH(bool, trustedOffline);

        RecordingHttpServer server;
        // -1 is turned into 200 because the helper needs a non-zero status to point the client at
        // this server; the handler set next replaces that answer.
        const auto client = clientAnswered(server, status < 0 ? 200 : status, body);
        if (status < 0)
            server.respondWith([](const RecordingHttpServer::Request &) {
                // The last field makes the server hold the request open, so only the client's own
                // deadline can end it.
                return RecordingHttpServer::Response { 200, {}, true };
            });
        // The short first deadline lets the "never answers" row finish after 300 ms. Lowering it
        // much further could make slow machines time out in the rows that do answer. The deadline
        // for saving sessions keeps its default.
        client->setDeadlines(std::chrono::milliseconds(300), SessionSaveDelivery::defaultDeadline);
        ReplyRecorder<ApiClient::TokenVerdict> verified;
        LogCapture log;
        client->verifyToken(QStringLiteral("secret-token"), verified.context(), verified.record());
        QVERIFY(verified.wait());
        QCOMPARE(verified.first().valid, valid);
        QCOMPARE(verified.first().answered, answered);
        // Compared with a bool, so the line must appear in the offline rows and must be absent
        // from the others.
        QCOMPARE(log.mentions(QStringLiteral(
                     "[Lumivale Desktop] Token verification network check offline, trusting local token.")),
            trustedOffline);
        // The token is part of this request's URL, so logging the URL, or an error text that
        // quotes it, would reveal the token.
        QVERIFY(!log.mentions(QStringLiteral("secret-token")));
    }

    void tokenCheckSendsTheTokenIntact_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("query");
        // Unescaped, "&" would end the value, "#" would cut off the rest as a fragment, and "+" is
        // read as a space by many servers.
        QTest::newRow("reserved characters")
            << QStringLiteral("a&b+c#d") << QByteArray("token=a%26b%2Bc%23d");
        // Letters, digits and "-._~" need no escaping in a URL, so such a token must pass through
        // unchanged.
        QTest::newRow("url-safe token unchanged") << QStringLiteral("eyJhbGc.eyJzdWIi-Zm9v_YmFy~")
                                                  << QByteArray("token=eyJhbGc.eyJzdWIi-Zm9v_YmFy~");
    }

    void tokenCheckSendsTheTokenIntact()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, query);

        RecordingHttpServer server;
        const auto client = clientFor(server.url());
        client->verifyToken(token, client.get(), ignored);
        QTRY_COMPARE(server.requests().size(), 1);
        const QUrl received(QString::fromLatin1(server.requests().first().target));
        // Checks the encoded form as sent; the next line decodes it again and must get the
        // original token back.
        QCOMPARE(received.query(QUrl::FullyEncoded).toLatin1(), query);
        QCOMPARE(QUrlQuery(received).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
    }

    void sessionListShowsOnlySessionsNotYetHeld()
    {
        RecordingHttpServer server;
        // One session per rule: "done" drops out by its status and "timed" by its 30 seconds.
        // "blank" stays because a snippet of spaces is no transcript, and "fresh" stays with
        // almost nothing filled in.
        server.respondWith(200, R"({"sessions":[
            {"id":"done","title":"Done","status":"completed"},
            {"id":"timed","title":"Timed","duration_seconds":30},
            {"id":"blank","title":"Blank","transcript_snippet":"   "},
            {"id":"fresh","save_transcript":null,"resume_id":""}]})");
        const auto client = clientFor(server.url());
        ReplyRecorder<Result<QVariantList>> fetched;
        client->fetchSessions(token, fetched.context(), fetched.record());
        QVERIFY(fetched.wait());

        // Stops the case with the error text before the result is dereferenced.
        QVERIFY2(fetched.first(), qPrintable(fetched.first().error()));
        const QVariantList sessions = *fetched.first();
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions[0].toMap().value("id"), QVariant("blank"));
        // "fresh" shows the defaults: missing texts get placeholder names, a null save_transcript
        // counts as true, and an empty resume_id becomes null.
        const QVariantMap fresh = sessions[1].toMap();
        QCOMPARE(fresh.value("id"), QVariant("fresh"));
        QCOMPARE(fresh.value("title"), QVariant("Interview Session"));
        QCOMPARE(fresh.value("company_name"), QVariant("Company"));
        QCOMPARE(fresh.value("save_transcript"), QVariant(true));
        QVERIFY(fresh.value("resume_id").isNull());
        QCOMPARE(fresh.value("status"), QVariant("not_started"));
        QCOMPARE(fresh.value("mode"), QVariant("Interview"));
    }

    void createdSessionIdComesFromSessionIdElseId_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::newRow("session_id wins")
            << QByteArray(R"({"session_id":"a","id":"b"})") << QStringLiteral("a");
        // A numeric id must arrive as the text "42".
        QTest::newRow("id") << QByteArray(R"({"id":42})") << QStringLiteral("42");
        // An answer without an id is still a success, with an empty id; callers must not take the
        // empty text for a failure.
        QTest::newRow("none: still created") << QByteArray(R"({"ok":true})") << QString();
    }

    void createdSessionIdComesFromSessionIdElseId()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        RecordingHttpServer server;
        // 201 instead of 200, so the case also shows that creation accepts other success codes.
        server.respondWith(201, body);
        const auto client = clientFor(server.url());
        ReplyRecorder<Result<QString>> created;
        client->createSession({ { "company_name", "Acme" } }, token, created.context(), created.record());
        QVERIFY(created.wait());
        QVERIFY2(created.first(), qPrintable(created.first().error()));
        QCOMPARE(*created.first(), id);
    }

    void failuresLogTheirLineAndGiveTheirFallback_data()
    {
        // logLine is a regular expression that includes the severity prefix, so a change from
        // warning to critical fails the row too.
        QTest::addColumn<ClientCall>("call");
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("sessions unreachable")
            << ClientCall([](ApiClient &c) { c.fetchSessions(token, &c, ignored); }) << 0 << QByteArray()
            << QStringLiteral("^warning: \\[SessionSelect\\] Error fetching sessions from web API: .+");
        QTest::newRow("create refused by the portal")
            << ClientCall([](ApiClient &c) { c.createSession({}, token, &c, ignored); }) << 500
            << QByteArray("boom")
            << QStringLiteral("^warning: \\[Desktop Create Session\\] Error response: boom$");
        // With no answer there is no body to quote, so the line ends after the colon, with or
        // without the trailing space.
        QTest::newRow("create unreachable")
            << ClientCall([](ApiClient &c) { c.createSession({}, token, &c, ignored); }) << 0 << QByteArray()
            << QStringLiteral("^warning: \\[Desktop Create Session\\] Error response: ?$");
        // The status is 200 but the body is not JSON; this is logged as critical, unlike the
        // refused and unreachable rows above.
        QTest::newRow("create answer unreadable")
            << ClientCall([](ApiClient &c) { c.createSession({}, token, &c, ignored); }) << 200
            << QByteArray("oops") << QStringLiteral("^critical: \\[Desktop Create Session\\] Error: .+");
        QTest::newRow("resumes status")
            << ClientCall([](ApiClient &c) { c.fetchResumes(token, &c, ignored); }) << 503 << QByteArray("{}")
            << QStringLiteral("^warning: \\[Desktop Modal\\] /api/resumes responded with status 503$");
        QTest::newRow("documents unreachable")
            << ClientCall([](ApiClient &c) { c.fetchDocuments(token, &c, ignored); }) << 0 << QByteArray()
            << QStringLiteral("^warning: \\[Desktop Modal\\] Documents fetch rejected: .+");
        QTest::newRow("questions unreachable at practice start")
            << ClientCall([](ApiClient &c) { c.generateQuestions("Engineer", token, true, &c, ignored); })
            << 0 << QByteArray()
            << QStringLiteral("^warning: \\[MockHUD\\] Using default practice question suite: .+");
        QTest::newRow("live save unreachable")
            << ClientCall([](ApiClient &c) { c.completeLiveSession("s1", token, 5000, "t", {}); }) << 0
            << QByteArray() << QStringLiteral("^warning: \\[InterviewHUD\\] Web session save error: .+");
        // Every request gets 502, the save included, and the notes line must still appear: a
        // refused save does not keep the notes from being requested.
        QTest::newRow("live notes refused")
            << ClientCall([](ApiClient &c) { c.completeLiveSession("s1", token, 5000, "t", {}); }) << 502
            << QByteArray()
            << QStringLiteral("^warning: \\[InterviewHUD\\] AI notes generation trigger error: status 502$");
    }

    void failuresLogTheirLineAndGiveTheirFallback()
    {
        QFETCH(ClientCall, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);

        RecordingHttpServer server;
        const auto client = clientAnswered(server, status, body);
        // Must come before the call, or a line logged at once would be missed.
        LogCapture log;
        call(*client);
        // The line is written only when the reply or the connection error comes in, so the check
        // polls. On failure it prints the whole captured log.
        QTRY_VERIFY2(log.contains(QRegularExpression(logLine)), qPrintable(log.all().join('\n')));
        QVERIFY(!log.mentions(token));
    }

    void practiceFailuresFallBackSilently()
    {
        RecordingHttpServer server;
        server.respondWith(500, "{}");
        const auto client = clientFor(server.url());
        ReplyRecorder<Result<QVariantMap>> evaluation;
        ReplyRecorder<ApiClient::IdealAnswer> ideal;
        ReplyRecorder<std::optional<QStringList>> questions;
        client->evaluateResponse(
            "Engineer", "Why?", "Because", token, evaluation.context(), evaluation.record());
        client->fetchIdealAnswer("Engineer", "Why?", token, ideal.context(), ideal.record());
        client->generateQuestions("Engineer", token, false, questions.context(), questions.record());
        // The three requests run side by side and may finish in any order, so the case waits for
        // the sum before reading any of them.
        QTRY_COMPARE(evaluation.size() + ideal.size() + questions.size(), 3);
        QVERIFY(!evaluation.first() && !ideal.first().text && !questions.first());
        QCOMPARE(evaluation.first().error(), QStringLiteral("Evaluation request failed"));
        QCOMPARE(ideal.first().showFallback, false); // a refusal shows no ideal answer

        // A second client, because the fallback depends on the kind of failure: a 500 is an
        // answer, an unused port is none.
        const auto offline = clientFor(RecordingHttpServer::urlFor(RecordingHttpServer::unusedPort()));
        ReplyRecorder<ApiClient::IdealAnswer> offlineIdeal;
        offline->fetchIdealAnswer("Engineer", "Why?", token, offlineIdeal.context(), offlineIdeal.record());
        QVERIFY(offlineIdeal.wait());
        QVERIFY(!offlineIdeal.first().text);
        QCOMPARE(offlineIdeal.first().showFallback, true); // unreachable: the built-in answer
    }

    void practiceAnswersAreRead()
    {
        RecordingHttpServer server;
        // Picks the answer by the end of the target; whatever matches neither suffix gets the
        // ideal answer, which is the third request here.
        server.respondWith([](const RecordingHttpServer::Request &request) {
            if (request.target.endsWith("generate-questions"))
                return RecordingHttpServer::Response { 200, R"({"questions":["A?","B?"]})", false };
            if (request.target.endsWith("evaluate-response"))
                return RecordingHttpServer::Response { 200, R"({"score":7.5})", false };
            return RecordingHttpServer::Response { 200, R"({"ideal_answer":"  Say **this**\n"})", false };
        });
        const auto client = clientFor(server.url());
        ReplyRecorder<std::optional<QStringList>> questions;
        ReplyRecorder<Result<QVariantMap>> evaluated;
        ReplyRecorder<ApiClient::IdealAnswer> ideal;
        client->generateQuestions("Engineer", token, true, questions.context(), questions.record());
        client->evaluateResponse("Engineer", "A?", "Because", token, evaluated.context(), evaluated.record());
        client->fetchIdealAnswer("Engineer", "A?", token, ideal.context(), ideal.record());
        QTRY_COMPARE(questions.size() + evaluated.size() + ideal.size(), 3);

        // value_or turns a missing answer into an empty list, so a failure shows up as a plain
        // mismatch instead of a read from an empty optional.
        QCOMPARE(questions.first().value_or(QStringList()), QStringList({ "A?", "B?" }));
        QVERIFY2(evaluated.first(), qPrintable(evaluated.first().error()));
        const QVariantMap evaluation = *evaluated.first();
        QCOMPARE(evaluation.value("score").toDouble(), 7.5);
        // The answer holds only a score. These two checks pass for a field filled with an empty
        // default and for one left out, since an absent map entry also converts to an empty value.
        QCOMPARE(evaluation.value("star_breakdown").toMap(), QVariantMap());
        QCOMPARE(evaluation.value("feedback").toString(), QString());
        // Spaces, line break and markup arrive unchanged; unlike the session fields, this text is
        // not trimmed.
        QCOMPARE(ideal.first().text.value_or(QString()), QStringLiteral("  Say **this**\n"));
    }

    // Two requests of one kind in flight, answered last first: each answer
    // goes to the caller that asked for it, and to no other.
    void eachAnswerGoesToItsCaller_data()
    {
        QTest::addColumn<Asking>("ask");
        QTest::addColumn<QByteArray>("answer"); // %1: the text the caller should hear

        // Each row reduces its own result type to one text from the answer, so that a single test
        // body can serve all of them.
        QTest::newRow("token checks of one token") << Asking([](ApiClient &c, QObject *caller, auto heard) {
            c.verifyToken(
                token, caller, [heard](const ApiClient::TokenVerdict &verdict) { heard(verdict.email); });
        }) << QByteArray(R"({"valid":true,"email":"%1"})");
        QTest::newRow("session lists") << Asking([](ApiClient &c, QObject *caller, auto heard) {
            c.fetchSessions(token, caller, [heard](const Result<QVariantList> &sessions) {
                // On failure the error text is reported instead, so it shows up in the comparison
                // and not as a timeout without a cause.
                heard(sessions ? sessions->value(0).toMap().value("id").toString() : sessions.error());
            });
        }) << QByteArray(R"({"sessions":[{"id":"%1"}]})");
        QTest::newRow("evaluations") << Asking([](ApiClient &c, QObject *caller, auto heard) {
            c.evaluateResponse(
                "Engineer", "Why?", "Because", token, caller, [heard](const Result<QVariantMap> &evaluation) {
                    heard(evaluation ? evaluation->value("feedback").toString() : evaluation.error());
                });
        }) << QByteArray(R"({"score":5,"feedback":"%1"})");
        QTest::newRow("ideal answers") << Asking([](ApiClient &c, QObject *caller, auto heard) {
            c.fetchIdealAnswer("Engineer", "Why?", token, caller,
                [heard](const ApiClient::IdealAnswer &ideal) { heard(ideal.text.value_or("none")); });
        }) << QByteArray(R"({"ideal_answer":"%1"})");
    }

    void eachAnswerGoesToItsCaller()
    {
        QFETCH(Asking, ask);
        QFETCH(QByteArray, answer);

        RecordingHttpServer server;
        // Holds every request, which leaves the order of the answers to the test.
        server.respondWith([](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 200, {}, true };
        });
        const auto client = clientFor(server.url());
        QObject first;
        QObject second;
        QStringList firstHeard;
        QStringList secondHeard;
        // One at a time, so that the server holds them in the order asked.
        ask(*client, &first, [&](const QString &text) { firstHeard.append(text); });
        QTRY_COMPARE(server.heldCount(), 1);
        ask(*client, &second, [&](const QString &text) { secondHeard.append(text); });
        QTRY_COMPARE(server.heldCount(), 2);

        // Index 1 is the later request. Answering it first is the point: a client that matched
        // answers to callers in order of asking would hand "second" to the first caller.
        server.answerHeld(1, { 200, QString::fromLatin1(answer).arg("second").toUtf8() });
        QTRY_COMPARE(secondHeard, QStringList { "second" });
        QVERIFY(firstHeard.isEmpty());
        server.answerHeld(0, { 200, QString::fromLatin1(answer).arg("first").toUtf8() });
        QTRY_COMPARE(firstHeard, QStringList { "first" });
        // Repeated after the first answer, to show that it did not reach the second caller as
        // well.
        QCOMPARE(secondHeard, QStringList { "second" });
    }

    // A caller destroyed while its request is on its way hears nothing, and
    // the client still reads the answer (a failure is still logged).
    void aCallerGoneHearsNothing()
    {
        RecordingHttpServer server;
        server.respondWith([](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 200, {}, true };
        });
        const auto client = clientFor(server.url());
        ReplyRecorder<Result<QVariantList>> gone;
        ReplyRecorder<Result<QVariantList>> staying;
        client->fetchSessions(token, gone.context(), gone.record());
        QTRY_COMPARE(server.heldCount(), 1);
        client->fetchSessions(token, staying.context(), staying.record());
        QTRY_COMPARE(server.heldCount(), 2);
        // Destroys the caller's context while the server still holds its request, so the answer
        // arrives with nobody left to hear it.
        gone.dropContext();

        LogCapture log;
        // Unreadable on purpose: the error it causes in the log is the only outside sign that the
        // client read this answer.
        server.answerHeld(0, { 200, "oops" });
        server.answerHeld(1, { 200, R"({"sessions":[]})" });
        QVERIFY(staying.wait());
        // Waiting for this line makes the last check meaningful: the answer has been handled by
        // then, so an empty recorder means it was withheld, not that it is still to come.
        QTRY_VERIFY(log.mentions(QStringLiteral("[SessionSelect] Error fetching sessions from web API")));
        QVERIFY(staying.first());
        QVERIFY(gone.isEmpty());
    }

    // A client destroyed with requests on their way answers none of them.
    void aClientGoneAnswersNobody()
    {
        RecordingHttpServer server;
        server.respondWith([](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 200, {}, true };
        });
        auto client = clientFor(server.url());
        ReplyRecorder<ApiClient::TokenVerdict> verified;
        ReplyRecorder<std::optional<QStringList>> questions;
        client->verifyToken(token, verified.context(), verified.record());
        // Waiting for each request to be held fixes their indices and makes sure that both are
        // under way when the client is destroyed.
        QTRY_COMPARE(server.heldCount(), 1);
        client->generateQuestions("Engineer", token, true, questions.context(), questions.record());
        QTRY_COMPARE(server.heldCount(), 2);
        // The recorders and their contexts stay alive, so any silence comes from the client's end
        // and not from theirs.
        client.reset();

        server.answerHeld(0, { 200, R"({"valid":true})" });
        server.answerHeld(1, { 200, R"({"questions":["A?"]})" });
        // Silence has no event to wait for, so the case gives a stray callback a fixed time to
        // appear.
        QTest::qWait(300);
        QVERIFY(verified.isEmpty());
        QVERIFY(questions.isEmpty());
    }

    void redirectsAreNotFollowedWithTheToken()
    {
        // A second server on its own port, which makes it a different origin from the portal and
        // lets it count any request that reaches it.
        RecordingHttpServer elsewhere;
        RecordingHttpServer portal;
        const QByteArray location = elsewhere.url().toEncoded() + "/api/sessions";
        portal.respondWith([location](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 302, "{}", false, "Location: " + location + "\r\n" };
        });
        const auto client = clientFor(portal.url());
        ReplyRecorder<Result<QVariantList>> failed;
        client->fetchSessions(token, failed.context(), failed.record());
        QVERIFY(failed.wait());
        // The 302 must be reported as a failure; its "{}" body must not pass for an empty session
        // list.
        QVERIFY(!failed.first());
        // A redirect that was followed could arrive after the caller's answer, so the check allows
        // it a moment.
        QTest::qWait(100);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void tokenNeverTravelsInTheClearToAnotherHost()
    {
        // Plain http to a host that is not this machine. The .example domain is reserved, so no
        // real service can be behind the name.
        const ServiceAddresses remote { QUrl("http://portal.example"), QUrl(), QUrl("http://portal.example"),
            QUrl() };
        ApiClient client(remote, &m_network, SessionOutbox(freshDirectory()), [] { return std::nullopt; });
        ReplyRecorder<Result<QVariantList>> failed;
        ReplyRecorder<ApiClient::TokenVerdict> verified;
        LogCapture log;
        client.fetchSessions(QStringLiteral("secret-token"), failed.context(), failed.record());
        client.verifyToken(QStringLiteral("secret-token"), verified.context(), verified.record());
        // A refused request must still answer its caller, or a screen would wait forever.
        QTRY_COMPARE(failed.size() + verified.size(), 2);
        QVERIFY(!failed.first());
        QVERIFY(log.contains(QRegularExpression("^warning: \\[Lumivale\\] Refused to send the bearer token "
                                                "unencrypted to http://portal.example/api/sessions$")));
        // The "$" right after the path shows that the logged address has lost its query, which is
        // where this request carries the token.
        QVERIFY(log.contains(QRegularExpression("verify-token$")));
        QVERIFY(!log.mentions(QStringLiteral("secret-token")));
    }
};

// Provides a main with a QCoreApplication: the network code needs its event loop, but no display.
// The moc file is included below because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_apiclient.moc"
