// The real lumivale-server on loopback: the portal's REST API, the service
// API, the sign-in and dashboard pages, with SQLite or PostgreSQL behind them
// (LUMIVALE_TEST_BACKEND=postgres). Two server processes share one database
// and one signing key, as replicas would: "model" replays a scripted
// language model, "bare" has none.

#include "server/auth/TokenService.h"
#include "server/providers/WavFile.h"
#include "server/store/Database.h"
#include "server/store/SignOutBroadcast.h"
#include "tests/support/LumivaleServerProcess.h"
#include "tests/support/PortalBrowser.h"
#include "tests/support/PostgresTestDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

using namespace lumivale;
using namespace lumivale::server;
using namespace lumivale::test;

namespace {

// Two server processes are started on one database, two accounts sign in through the real form,
// and the tests then talk to the servers over HTTP, portal pages, WebSockets and direct SQL.
// Tokens, browsers and a session made in initTestCase are shared by later tests, so tests that
// revoke sign-ins or use up attempts make accounts of their own. Records pile up from test to
// test, which is why counts are compared with a value taken first. Qt Test runs the slots in
// declared order, and the last one stops both servers.
const QByteArray SharedSecret = "test-signing-key-0123456789-abcdefghijklmnop";
const QString Password = QStringLiteral("correct horse battery");
// Each part means something to some layer it passes through: the quote and semicolon to SQL, the
// tags and ampersand to HTML, %s to printf, %1 to QString::arg, the backslash and double quotes to
// JSON, and the last two characters need UTF-8.
const QString Nasty
    = QStringLiteral("Robert'); DROP TABLE sessions;-- <script>alert(\"x\")</script> & \"q\" %s %1 \\ 日本");

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The file part comes last, and the boundary after it ends in two extra dashes, which closes the
// body. The caller must name the same boundary in the Content-Type header. fileContent goes in
// byte for byte, so damaged or binary files can be sent.
QByteArray multipart(const QByteArray &boundary, const QList<QPair<QString, QString>> &fields,
    const QString &fileName, const QByteArray &fileContent)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
            + value.toUtf8() + "\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
        + fileName.toUtf8() + "\"\r\nContent-Type: text/plain\r\n\r\n" + fileContent + "\r\n--" + boundary
        + "--\r\n";
    return body;
}

// A complete request that the server accepts. Tests that need a linked resume or odd text
// overwrite single fields of the returned object.
QJsonObject creationFields(const QString &company)
{
    return { { "session_type", "interview" }, { "company_name", company }, { "role", "Backend Engineer" },
        { "job_link", "" }, { "job_description", "Build and run the storage layer." },
        { "resume_id", QJsonValue::Null }, { "document_id", QJsonValue::Null }, { "language", "English" },
        { "model", "gemini" }, { "ai_instructions", "" }, { "auto_generate", false },
        { "save_transcript", true } };
}

// What a client sends when a session ends. The single suggestion carries a latency text with a
// character outside ASCII, which one test expects back unchanged.
QJsonObject completion(const QString &transcript)
{
    return { { "status", "completed" }, { "duration_seconds", 42 }, { "transcript", transcript },
        { "ai_suggestions",
            QJsonArray { QJsonObject { { "question", "Why caching?" }, { "answer", "Latency." },
                { "timestamp", "14:05" }, { "source", "Audio 14:05" },
                { "latency", "heard 0.34 s · first word 0.41 s" } } } } };
}

} // namespace

// The class holds what the tests share. Slots with the suffix _data run after initTestCase, so
// their rows can already use the tokens made there.
class ServerApiTest : public QObject {
    Q_OBJECT

private:
    // Most requests go here; the helpers that take no server argument use this one.
    ServerProcess m_model; // scripted language model
    // Shows which answers need no model and what happens when one is needed, and serves as the
    // second replica.
    ServerProcess m_bare; // no language model
    // Stays null on SQLite; the tests that need PostgreSQL notices check it and skip themselves.
    std::unique_ptr<PostgresTestDatabase> m_pg;
    // A file path or a PostgreSQL URL. Both servers get it, and some tests open it themselves to
    // look at or change rows.
    QString m_database;
    HttpClient m_http;
    // A belongs to the first account and B to the second, which stands for the stranger in the
    // ownership tests.
    QString m_tokenA, m_tokenB;
    Browser m_browserA, m_browserB;
    // Belongs to account A and is kept for the whole run, as the record that account B must not
    // reach.
    QString m_sessionA;

    // The general form: it names the server and takes the body as raw bytes, so that broken JSON
    // can be sent too. An empty token leaves the Authorization header out altogether, which is how
    // the tests without a sign-in are made.
    HttpResponse api(ServerProcess &server, const QByteArray &method, const QString &path,
        const QString &token, const QByteArray &body = {}, Headers headers = {})
    {
        if (!token.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toLatin1()));
        if (!body.isEmpty())
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return m_http.send(method, server.url(path), body, headers);
    }
    // Shorthand for the server with a model. An empty object sends no body at all, not "{}"; a
    // test that needs an empty JSON object passes the bytes to the form above.
    HttpResponse api(const QByteArray &method, const QString &path, const QString &token,
        const QJsonObject &body = {}, const Headers &headers = {})
    {
        return api(m_model, method, path, token, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(),
            headers);
    }
    // Sends the browser's cookies but does not store those that come back. Where an answer may set
    // cookies, the caller hands it to browser.take().
    HttpResponse page(const Browser &browser, const QByteArray &method, const QString &path,
        const QByteArray &body = {}, const QByteArray &contentType = "application/x-www-form-urlencoded",
        int timeoutMs = 15000)
    {
        Headers headers = { { "Cookie", browser.cookieHeader() } };
        if (!body.isEmpty())
            headers.append(qMakePair(QByteArray("Content-Type"), contentType));
        return m_http.send(method, m_model.url(path), body, headers, timeoutMs);
    }

    // The whole browser round: open the sign-in page, post the form, and
    // read the deep link it answers with.
    HttpResponse submitSignIn(Browser &browser, const QString &mode, const QString &email,
        const QString &password, const QString &query = {})
    {
        // The page has to be fetched first, because the form is accepted only with its cookie and
        // the token hidden in the page. The query is given to this GET alone; state and return_to
        // reach the POST through the hidden fields, as they would in a browser.
        const HttpResponse formPage = page(browser, "GET", "/auth/desktop-auth" + query);
        browser.take(formPage);
        const HttpResponse done = page(browser, "POST", "/auth/desktop-auth",
            form({ { "csrf", hiddenValue(formPage.body, "csrf") },
                { "state", hiddenValue(formPage.body, "state") },
                { "return_to", hiddenValue(formPage.body, "return_to") }, { "mode", mode },
                { "email", email }, { "password", password } }));
        // Stores the cookies of the answer, so that after a success the same Browser can open the
        // dashboard.
        browser.take(done);
        return done;
    }
    // The token is percent-encoded inside the link, so it is fully decoded here. An answer without
    // a link gives an empty string, which the callers can test for.
    QString tokenFrom(const HttpResponse &signedIn)
    {
        return QUrlQuery(deepLinkIn(signedIn.body)).queryItemValue("token", QUrl::FullyDecoded);
    }
    // Returns an empty string when the creation is refused, since a missing JSON value reads as
    // one.
    QString createSession(const QString &token, const QString &company)
    {
        return api("POST", "/api/sessions", token, creationFields(company))
            .json()
            .value("session_id")
            .toString();
    }
    // Reads the session afresh from the server, so it can be polled until a field changes. An
    // error answer gives an empty object.
    QJsonObject session(const QString &token, const QString &id)
    {
        return api("GET", "/api/sessions/" + id, token).json().value("session").toObject();
    }
    // A practice request the scripted model answers slowly, once the server has it.
    QNetworkReply *startSlowPractice(QNetworkAccessManager &network)
    {
        // The job title "Slow" selects the delayed answer of the scripted model. The reply is a
        // child of network, so it lives no longer than the manager the caller passed in.
        QNetworkRequest request(m_model.url("/api/mock-interview/generate-questions"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + m_tokenA.toLatin1());
        QNetworkReply *slow = network.post(request, R"({"job_title":"Slow"})");
        QSignalSpy sent(slow, &QNetworkReply::uploadProgress);
        // Upload progress is the signal that the request is on its way. Without it within five
        // seconds the caller gets a null pointer and must check for it.
        return sent.wait(5000) ? slow : nullptr;
    }
    // A dashboard form's anti-forgery token, read from the page that shows the form.
    QString dashboardToken(const Browser &browser)
    {
        // The browser must be signed in. The token is not tied to the resumes page: the tests also
        // use it for documents, stories, signing out and deleting the account.
        return hiddenValue(page(browser, "GET", "/dashboard/resumes").body, "csrf");
    }
    // Opens a realtime socket on server with token; false when it does not come up.
    bool openSocket(QWebSocket &socket, ServerProcess &server, const QString &token)
    {
        // A browser-like socket passes its token in the query, so the token is encoded to keep its
        // characters from being read as query syntax.
        QUrl url = server.url("/ws");
        url.setScheme("ws");
        url.setQuery("token=" + QString::fromLatin1(QUrl::toPercentEncoding(token)));
        // The spy is made before open(), so the signal cannot be missed. A true result means that
        // the handshake went through; a revoked token gets that far as well and is then closed
        // with a code.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(url);
        return connected.wait(5000);
    }
    // A pong comes back after any close frame the server sent before it.
    bool stillOpen(QWebSocket &socket)
    {
        // Frames on one connection arrive in order, so a pong together with a connected state
        // shows that no close was sent ahead of it. Checking the state alone could be too early.
        QSignalSpy pong(&socket, &QWebSocket::pong);
        socket.ping();
        return pong.wait(5000) && socket.state() == QAbstractSocket::ConnectedState;
    }
    QString userIdOf(const QString &email)
    {
        // Reads the users table directly, beside the running servers. An empty string stands for a
        // failed open, a failed query or no such account, so callers check for it.
        Database db;
        if (!db.open(m_database))
            return {};
        QSqlQuery q(db.connection());
        q.prepare("SELECT id FROM users WHERE email = ?");
        q.addBindValue(email);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

    // count copies of a form posted side by side; the replies once all have finished.
    QList<QNetworkReply *> postSideBySide(QNetworkAccessManager &network, const QUrl &url,
        const Browser &browser, const QByteArray &body, int count)
    {
        // QNetworkAccessManager opens up to six HTTP/1.1 connections to one host, so the six or
        // four copies the tests send really run at the same time instead of queueing behind one
        // another.
        QList<QNetworkReply *> replies;
        for (int i = 0; i < count; ++i) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            request.setRawHeader("Cookie", browser.cookieHeader());
            replies.append(network.post(request, body));
        }
        // A reply still unfinished shows in the caller's checks as status 0.
        [[maybe_unused]] const bool allFinished = QTest::qWaitFor(
            [&] {
                return std::all_of(
                    replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
            },
            15000);
        // The caller deletes the replies once it has read the statuses.
        return replies;
    }

private slots:
    void initTestCase()
    {
        // SQLite is used unless PostgreSQL is asked for. Asking for it without giving a server URL
        // skips the tests instead of failing them.
        if (qEnvironmentVariable("LUMIVALE_TEST_BACKEND") == QLatin1String("postgres")) {
            if (PostgresTestDatabase::serverUrl().isEmpty())
                QSKIP("LUMIVALE_TEST_PG_URL is not set (run under scripts/with-test-env.sh)");
            m_pg = std::make_unique<PostgresTestDatabase>();
            QVERIFY2(m_pg->isReady(), qPrintable(m_pg->error()));
            m_database = m_pg->url();
        } else {
            // The file lies in the first server's data directory, but its path is passed to both
            // servers, so they share it in this case too.
            m_database = m_model.dataDir() + "/shared.sqlite";
        }
        // Both servers get the same database and the same signing key, so a token issued by one is
        // accepted by the other. The fixture with the scripted answers goes to this one alone; the
        // second gets an empty path there.
        QVERIFY2(m_model.start({ m_database, LUMIVALE_SERVER_FIXTURE, SharedSecret, {} }),
            qPrintable(m_model.why()));
        QVERIFY2(m_bare.start({ m_database, {}, SharedSecret, {} }), qPrintable(m_bare.why()));

        // The accounts are made through the real sign-in form, which fills the browsers' cookies
        // and yields the API tokens in one go.
        m_tokenA = tokenFrom(submitSignIn(m_browserA, "create_account", "alice@example.org", Password));
        m_tokenB = tokenFrom(submitSignIn(m_browserB, "create_account", "bob@example.org", Password));
        // Checked here because an empty token would make api() send no Authorization header, and
        // the later tests would fail far from the cause.
        QVERIFY(!m_tokenA.isEmpty() && !m_tokenB.isEmpty());
        m_sessionA = createSession(m_tokenA, "Alice Corp");
        QVERIFY(!m_sessionA.isEmpty());
    }

    void requestTable_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        // A key the JSON answer must contain, whatever its value. It tells a real answer from an
        // error with the same status.
        QTest::addColumn<QString>("field");

        // Holds the fields of all three practice requests, so the rows that expect 503 fail for
        // lack of a model and not for lack of input.
        const QByteArray job
            = R"({"job_title":"Engineer","question_text":"Why?","candidate_response":"Because.","model":"gemini"})";
        QTest::newRow("health") << QByteArray("GET") << "/health" << QByteArray() << false << 200 << "status";
        QTest::newRow("list sessions")
            << QByteArray("GET") << "/api/sessions" << QByteArray() << true << 200 << "sessions";
        QTest::newRow("list without token")
            << QByteArray("GET") << "/api/sessions" << QByteArray() << false << 401 << "error";
        QTest::newRow("read a session")
            << QByteArray("GET") << "/api/sessions/{A}" << QByteArray() << true << 200 << "session";
        QTest::newRow("unknown session")
            << QByteArray("GET") << "/api/sessions/no-such-id" << QByteArray() << true << 404 << "error";
        QTest::newRow("delete unknown")
            << QByteArray("DELETE") << "/api/sessions/no-such-id" << QByteArray() << true << 404 << "error";
        QTest::newRow("description too short")
            << QByteArray("POST") << "/api/sessions"
            << QByteArray(R"({"company_name":"X","role":"Y","job_description":"abc"})") << true << 400
            << "error";
        QTest::newRow("body not JSON")
            << QByteArray("POST") << "/api/sessions" << QByteArray("{") << true << 400 << "error";
        QTest::newRow("duration not a number")
            << QByteArray("PATCH") << "/api/sessions/{A}"
            << QByteArray(R"({"status":"completed","duration_seconds":"long"})") << true << 400 << "error";
        QTest::newRow("unknown action") << QByteArray("POST") << "/api/sessions/{A}/ai"
                                        << QByteArray(R"({"action":"summarise"})") << true << 400 << "error";
        QTest::newRow("resumes") << QByteArray("GET") << "/api/resumes" << QByteArray() << true << 200
                                 << "resumes";
        QTest::newRow("documents") << QByteArray("GET") << "/api/documents" << QByteArray() << true << 200
                                   << "documents";
        // Needs no Authorization header, since the token to be checked is in the query itself.
        QTest::newRow("token check") << QByteArray("GET") << "/api/session/verify-token?token={token}"
                                     << QByteArray() << false << 200 << "valid";
        QTest::newRow("questions, no model") << QByteArray("POST") << "/api/mock-interview/generate-questions"
                                             << job << true << 503 << "error";
        QTest::newRow("evaluation, no model")
            << QByteArray("POST") << "/api/mock-interview/evaluate-response" << job << true << 503 << "error";
        QTest::newRow("ideal answer, no model")
            << QByteArray("POST") << "/api/mock-interview/ideal-answer" << job << true << 503 << "error";
        // This server has no model, yet the answer is 401 and not 503: the token is checked first.
        // The next row shows the same for the input, which gets 400 before the model is looked
        // for.
        QTest::newRow("questions without token")
            << QByteArray("POST") << "/api/mock-interview/generate-questions" << job << false << 401
            << "error";
        QTest::newRow("questions without job title")
            << QByteArray("POST") << "/api/mock-interview/generate-questions" << QByteArray("{}") << true
            << 400 << "error";
        QTest::newRow("stories") << QByteArray("GET") << "/api/stories?q=billing%20ledger" << QByteArray()
                                 << true << 200 << "stories";
        QTest::newRow("unknown story")
            << QByteArray("GET") << "/api/stories/no-such-id" << QByteArray() << true << 404 << "error";
        QTest::newRow("story without title")
            << QByteArray("POST") << "/api/stories" << QByteArray(R"({"title":"  ","answer":"I did it."})")
            << true << 400 << "error";
        // The raw strings are joined around 20001 letters, so the body is valid JSON and is
        // refused for its length alone.
        QTest::newRow("story text too long")
            << QByteArray("POST") << "/api/stories"
            << QByteArray(R"({"title":"Long","answer":")" + QByteArray(20001, 'a') + R"("})") << true << 400
            << "error";
        QTest::newRow("story switch not a boolean")
            << QByteArray("POST") << "/api/stories"
            << QByteArray(R"({"title":"T","answer":"A","use_in_live":"yes"})") << true << 400 << "error";
        // Neither story exists, but the absent other_id is reported first, as 400 and not 404.
        QTest::newRow("merge without the other story")
            << QByteArray("POST") << "/api/stories/no-such-id/merge" << QByteArray("{}") << true << 400
            << "error";
        // The path exists for other methods, so the answer is 405; the row below has a path that
        // does not exist and gets 404.
        QTest::newRow("wrong method")
            << QByteArray("PUT") << "/api/sessions" << QByteArray() << true << 405 << "error";
        QTest::newRow("unknown path")
            << QByteArray("GET") << "/api/nothing" << QByteArray() << true << 404 << "error";
    }

    // Answered by the server without a language model.
    void requestTable()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, field);
        // Rows write {A} and {token} for the session id and the token, which differ from run to
        // run.
        path.replace("{A}", m_sessionA).replace("{token}", m_tokenA);

        const HttpResponse response = api(m_bare, method, path, signedIn ? m_tokenA : QString(), body);
        QCOMPARE(response.status, status);
        QVERIFY2(response.json().contains(field), response.body.constData());
        // A 401 must name the scheme the client should use, as HTTP requires.
        if (status == 401)
            QVERIFY(response.header("WWW-Authenticate").startsWith("Bearer"));
    }

    void sessionLifecycle()
    {
        const HttpResponse created = api("POST", "/api/sessions", m_tokenA, creationFields("Lifecycle Ltd"));
        QCOMPARE(created.status, 201);
        const QString id = created.json().value("session_id").toString();
        // The new id is given under two names, session_id and id, and both must agree.
        QCOMPARE(created.json().value("id").toString(), id);

        const QJsonObject s = session(m_tokenA, id);
        QCOMPARE(s.value("id").toString(), id);
        QCOMPARE(s.value("company_name").toString(), "Lifecycle Ltd");
        QCOMPARE(s.value("role").toString(), "Backend Engineer");
        QCOMPARE(s.value("job_description").toString(), "Build and run the storage layer.");
        QVERIFY(!s.value("title").toString().isEmpty());
        QVERIFY(s.value("resume_id").isNull());
        QVERIFY(s.value("document_id").isNull());
        QCOMPARE(s.value("status").toString(), "not_started");
        QCOMPARE(s.value("mode").toString(), "interview");
        QCOMPARE(s.value("model").toString(), "gemini");
        // The defaults passed to toInt, toBool and toString differ from the expected values, so a
        // field left out of the answer fails the test instead of passing as 0, false or empty.
        QCOMPARE(s.value("duration_seconds").toInt(-1), 0);
        QCOMPARE(s.value("save_transcript").toBool(false), true);
        QCOMPARE(s.value("transcript").toString("x"), "");
        QCOMPARE(s.value("transcript_snippet").toString("x"), "");
        QVERIFY(QDateTime::fromString(s.value("created_at").toString(), Qt::ISODateWithMs).isValid());

        const QJsonArray listed = api("GET", "/api/sessions", m_tokenA).json().value("sessions").toArray();
        QVERIFY(
            std::any_of(listed.begin(), listed.end(), [&](const QJsonValue &v) { return v["id"] == id; }));

        // The other server reads what this one wrote: state lives in the database.
        QCOMPARE(api(m_bare, "GET", "/api/sessions/" + id, m_tokenA).status, 200);

        QCOMPARE(api("DELETE", "/api/sessions/" + id, m_tokenA).status, 200);
        QCOMPARE(api("GET", "/api/sessions/" + id, m_tokenA).status, 404);
        // The second delete finds nothing. It answers 404 like any unknown id, not 200.
        QCOMPARE(api("DELETE", "/api/sessions/" + id, m_tokenA).status, 404);
    }

    void linkedResumeAndDocumentAreOwnedAndListed()
    {
        // Runs before any other test stores a resume for this account, which is what makes this
        // one the first and therefore the active one.
        const HttpResponse resume = api("POST", "/api/resumes", m_tokenA,
            { { "title", "CV 2026" }, { "file_name", "cv.txt" }, { "text", "Ten years of C++." } });
        QCOMPARE(resume.status, 201);
        const HttpResponse document = api("POST", "/api/documents", m_tokenA,
            { { "title", "Notes" }, { "file_name", "n.md" }, { "category", "prep" }, { "text", "STAR" } });
        QCOMPARE(document.status, 201);

        const QJsonArray resumes = api("GET", "/api/resumes", m_tokenA).json().value("resumes").toArray();
        const QJsonObject first = resumes.first().toObject();
        QCOMPARE(first.value("title").toString(), "CV 2026");
        QCOMPARE(first.value("file_name").toString(), "cv.txt");
        QCOMPARE(first.value("is_active").toBool(), true); // the first resume is the active one
        // The list leaves the text out, so that listing many resumes stays small.
        QVERIFY(!first.contains("text"));
        const QJsonObject doc
            = api("GET", "/api/documents", m_tokenA).json().value("documents").toArray().first().toObject();
        QCOMPARE(doc.value("category").toString(), "prep");

        QJsonObject fields = creationFields("Grounded Inc");
        fields["resume_id"] = resume.json().value("id");
        fields["document_id"] = document.json().value("id");
        const QString id = api("POST", "/api/sessions", m_tokenA, fields).json().value("id").toString();
        // Read back through the API, so the link has been stored and is not just echoed in the
        // answer to the creation.
        QCOMPARE(session(m_tokenA, id).value("resume_id"), resume.json().value("id"));

        // Exactly one resume is active: a new active one takes the mark, and
        // the dashboard moves it back.
        const QString second = api("POST", "/api/resumes", m_tokenA,
            { { "title", "CV short" }, { "text", "One page." }, { "is_active", true } })
                                   .json()
                                   .value("id")
                                   .toString();
        // Collects all active ids instead of looking for one, so that two marked resumes fail the
        // comparison just as none would.
        const auto activeIds = [&] {
            QStringList ids;
            for (const QJsonValue &r :
                api("GET", "/api/resumes", m_tokenA).json().value("resumes").toArray()) {
                if (r["is_active"].toBool())
                    ids << r["id"].toString();
            }
            return ids;
        };
        QCOMPARE(activeIds(), QStringList { second });
        // Goes through the dashboard form while the results are read through the API, which shows
        // that both work on the same mark.
        const HttpResponse moved
            = page(m_browserA, "POST", "/dashboard/resumes/" + first.value("id").toString() + "/activate",
                form({ { "csrf", dashboardToken(m_browserA) } }));
        QCOMPARE(moved.status, 303);
        QCOMPARE(activeIds(), QStringList { first.value("id").toString() });

        // The doubled backslash puts the JSON escape for a NUL character into the text. PostgreSQL
        // text cannot hold that character, so the request is refused with 400 on both databases.
        const HttpResponse binary = api(m_model, "POST", "/api/resumes", m_tokenA,
            QByteArray("{\"title\":\"x\",\"text\":\"a\\u0000b\"}"));
        QCOMPARE(binary.status, 400);
    }

    void completionAndNotesArriveInEitherOrder()
    {
        // Notes asked for first: they wait for the transcript.
        const QString early = createSession(m_tokenA, "Early Notes");
        // There is no transcript yet, so the request is accepted with 202 and remembered as
        // pending. The PATCH that follows brings the transcript, and that must start the work
        // without a second request.
        const HttpResponse asked
            = api("POST", "/api/sessions/" + early + "/ai", m_tokenA, { { "action", "generate_notes" } });
        QCOMPARE(asked.status, 202);
        QCOMPARE(asked.json().value("notes_status").toString(), "pending");
        QCOMPARE(api("PATCH", "/api/sessions/" + early, m_tokenA,
                     completion("Interviewer: Tell me about caching."))
                     .status,
            200);
        // The notes are written after the PATCH has been answered, so the status is polled for up
        // to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(
            session(m_tokenA, early).value("notes_status").toString(), QString("ready"), 10000);
        QCOMPARE(session(m_tokenA, early).value("notes").toString(),
            "Summary: the candidate walked through the cache design.");

        // The usual order.
        const QString usual = createSession(m_tokenA, "Usual Notes");
        QCOMPARE(
            api("PATCH", "/api/sessions/" + usual, m_tokenA, completion("Interviewer: Hello.")).status, 200);
        QCOMPARE(api("POST", "/api/sessions/" + usual + "/ai", m_tokenA, { { "action", "generate_notes" } })
                     .status,
            202);
        QTRY_COMPARE_WITH_TIMEOUT(
            session(m_tokenA, usual).value("notes_status").toString(), QString("ready"), 10000);

        // Taken once the notes are ready. Before that, the comparison at the end could differ just
        // because the notes arrived in between.
        const QJsonObject done = session(m_tokenA, usual);
        QCOMPARE(done.value("status").toString(), "completed");
        QCOMPARE(done.value("duration_seconds").toInt(), 42);
        QCOMPARE(done.value("transcript").toString(), "Interviewer: Hello.");
        QCOMPARE(done.value("ai_suggestions").toArray().first()["source"].toString(), "Audio 14:05");
        QCOMPARE(done.value("ai_suggestions").toArray().first()["latency"].toString(),
            QStringLiteral("heard 0.34 s · first word 0.41 s"));

        // The same completion again changes nothing.
        QCOMPARE(
            api("PATCH", "/api/sessions/" + usual, m_tokenA, completion("Interviewer: Hello.")).status, 200);
        // Compares the whole object, so a repeated completion must neither start the notes again
        // nor add a second suggestion.
        QCOMPARE(session(m_tokenA, usual), done);
    }

    void notesStayPendingWithoutModel()
    {
        const QString id = createSession(m_tokenA, "No Model");
        const QByteArray patch = QJsonDocument(completion("Interviewer: Hi.")).toJson();
        // The completion and the request for notes go to the server without a model, while the
        // session is read back through the other one.
        QCOMPARE(api(m_bare, "PATCH", "/api/sessions/" + id, m_tokenA, patch).status, 200);
        const HttpResponse asked
            = api(m_bare, "POST", "/api/sessions/" + id + "/ai", m_tokenA, R"({"action":"generate_notes"})");
        QCOMPARE(asked.status, 202);
        const QJsonObject s = session(m_tokenA, id);
        // Lack of a model is not a final failure: the request stays pending, and notes_error tells
        // the user why nothing has come yet.
        QCOMPARE(s.value("notes_status").toString(), "pending");
        QVERIFY2(s.value("notes_error").toString().contains("language model", Qt::CaseInsensitive),
            qPrintable(s.value("notes_error").toString()));
        QCOMPARE(s.value("notes").toString(), "");
    }

    void retriedRequestsActOnce()
    {
        const auto count
            = [&] { return api("GET", "/api/sessions", m_tokenA).json().value("sessions").toArray().size(); };
        // Earlier tests left sessions behind, so the checks below count from here: two requests
        // with one key may add one session.
        const qsizetype before = count();
        const Headers key = { { "Idempotency-Key", "create-7f3a" } };
        const HttpResponse first = api("POST", "/api/sessions", m_tokenA, creationFields("Retry Co"), key);
        const HttpResponse retry = api("POST", "/api/sessions", m_tokenA, creationFields("Retry Co"), key);
        QCOMPARE(first.status, 201);
        QCOMPARE(retry.status, 201);
        QCOMPARE(retry.json().value("id"), first.json().value("id"));
        // The repeat gets the stored answer with status 201 as before, and this header is what
        // tells it apart from a new creation.
        QCOMPARE(retry.header("Idempotent-Replayed"), QByteArray("true"));
        QCOMPARE(count(), before + 1);

        // The key is the user's own: another user's identical key acts anew.
        QCOMPARE(api("POST", "/api/sessions", m_tokenB, creationFields("Retry Co"), key).status, 201);
        // Sends the second account's request once more. It gets that account's own stored answer,
        // whose id must differ from the first account's.
        QVERIFY(api("POST", "/api/sessions", m_tokenB, creationFields("Retry Co"), key).json().value("id")
            != first.json().value("id"));

        // The same key with another body is a mistake of the client, not a retry. It gets 422, and
        // the count below shows that nothing was created.
        const HttpResponse reused = api("POST", "/api/sessions", m_tokenA, creationFields("Other Co"), key);
        QCOMPARE(reused.status, 422);
        QCOMPARE(count(), before + 1);

        // The end of a session, as the HUD retries it.
        const QString id = first.json().value("id").toString();
        for (const auto &[method, path, body] :
            { std::tuple { QByteArray("PATCH"), "/api/sessions/" + id, completion("Hi.") },
                std::tuple { QByteArray("POST"), "/api/sessions/" + id + "/ai",
                    QJsonObject { { "action", "generate_notes" } } } }) {
            // The method is part of the key, giving "end-PATCH" and "end-POST", so the two steps
            // do not clash with each other.
            const Headers endKey = { { "Idempotency-Key", "end-" + method } };
            const HttpResponse once = api(method, path, m_tokenA, body, endKey);
            const HttpResponse twice = api(method, path, m_tokenA, body, endKey);
            QCOMPARE(twice.status, once.status);
            // The bodies must match byte for byte, so the replay is the stored answer and not one
            // built again from the session's present state.
            QCOMPARE(twice.body, once.body);
            QCOMPARE(twice.header("Idempotent-Replayed"), QByteArray("true"));
        }
    }

    void practiceThroughModel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("expected");

        // The scripted model picks its reply by the request, so titles such as "Broken" and
        // "Failing" select the error cases. Here it also returns entries that are no usable
        // questions, and they must not reach the client.
        QTest::newRow("questions, invalid entries dropped")
            << "/api/mock-interview/generate-questions" << QJsonObject { { "job_title", "Engineer" } } << 200
            << QJsonObject { { "questions", QJsonArray { "Tell me about a hard bug.", "Why this team?" } } };
        QTest::newRow("evaluation, unknown keys dropped")
            << "/api/mock-interview/evaluate-response"
            << QJsonObject { { "job_title", "Engineer" }, { "question_text", "A bug?" },
                   { "candidate_response", "I fixed it." }, { "model", "gemini" } }
            << 200
            << QJsonObject { { "score", 7.5 },
                   { "star_breakdown",
                       QJsonObject { { "situation", "Clear." }, { "task", "Stated." },
                           { "action", "Strong." }, { "result", "Missing numbers." } } },
                   { "feedback", "Quantify the result." } };
        // The model wraps its JSON in a code fence, which has to be taken off before parsing.
        QTest::newRow("ideal answer inside a code fence")
            << "/api/mock-interview/ideal-answer"
            << QJsonObject { { "job_title", "Engineer" }, { "question_text", "A bug?" },
                   { "model", "gemini" } }
            << 200 << QJsonObject { { "ideal_answer", "In my last role I cut p99 latency by 40%." } };
        // An answer that cannot be read as JSON is 502, while a model that reports a failure is
        // 503 with its message passed on in the next row.
        QTest::newRow("model answers without JSON")
            << "/api/mock-interview/generate-questions" << QJsonObject { { "job_title", "Broken" } } << 502
            << QJsonObject();
        QTest::newRow("model fails") << "/api/mock-interview/generate-questions"
                                     << QJsonObject { { "job_title", "Failing" } } << 503
                                     << QJsonObject { { "error", "The upstream model timed out." } };
    }

    void practiceThroughModel()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QJsonObject, expected);
        const HttpResponse response = api("POST", path, m_tokenA, body);
        QCOMPARE(response.status, status);
        // A row with an expected object is compared in full, so a stray key fails it. A row
        // without one asks just for some error text.
        if (!expected.isEmpty())
            QCOMPARE(response.json(), expected);
        else
            QVERIFY(!response.json().value("error").toString().isEmpty());
    }

    void practiceTranscription_data()
    {
        QTest::addColumn<bool>("withSpeech");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");

        // 16000 samples of two bytes each, 32000 bytes in all, which is one second at the rate the
        // route accepts.
        const QByteArray pcm(16000 * 2, '\x10'); // a second of samples
        // The scripted provider hears its transcripts in order: the first two rows take them.
        QTest::newRow("wav") << true << true << QByteArray("audio/wav") << wavFromPcm16Mono(pcm, 16000) << 200
                             << "I kept the build green.";
        // The content type gives the format, so bare samples without a WAV header are accepted and
        // reach the provider. Its scripted failure comes back as 502.
        QTest::newRow("raw samples, provider fails")
            << true << true << QByteArray("audio/L16; rate=16000; channels=1") << pcm << 502 << QString();
        QTest::newRow("no token") << true << false << QByteArray("audio/wav") << wavFromPcm16Mono(pcm, 16000)
                                  << 401 << QString();
        QTest::newRow("empty") << true << true << QByteArray("audio/wav") << QByteArray() << 400 << QString();
        // 2 << 20 is 2097152 bytes, or 2 MiB, and is refused for its size.
        QTest::newRow("too large") << true << true << QByteArray("application/octet-stream")
                                   << QByteArray(2 << 20, '\0') << 413 << QString();
        QTest::newRow("not audio") << true << true << QByteArray("application/json")
                                   << QByteArray(R"({"text":"hello"})") << 415 << QString();
        // Labelled as WAV but made of bare samples, so the header is checked and not just the
        // label.
        QTest::newRow("not a wav file") << true << true << QByteArray("audio/wav") << pcm << 415 << QString();
        QTest::newRow("wav at another rate")
            << true << true << QByteArray("audio/wav") << wavFromPcm16Mono(pcm, 44100) << 415 << QString();
        QTest::newRow("raw at another rate")
            << true << true << QByteArray("audio/L16; rate=8000") << pcm << 415 << QString();
        // Three bytes are one and a half 16-bit samples. The type is fine, so this is 400 for bad
        // content and not 415.
        QTest::newRow("half a sample") << true << true << QByteArray("application/octet-stream")
                                       << QByteArray(3, '\0') << 400 << QString();
        QTest::newRow("no speech provider")
            << false << true << QByteArray("audio/wav") << wavFromPcm16Mono(pcm, 16000) << 503 << QString();
    }
    void practiceTranscription()
    {
        QFETCH(bool, withSpeech);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        ServerProcess &server = withSpeech ? m_model : m_bare;
        Headers headers = { { "Content-Type", contentType } };
        if (withToken)
            headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_tokenA.toLatin1()));
        // Calls the client directly, because api() would add a JSON content type beside the audio
        // one.
        const HttpResponse response
            = m_http.send("POST", server.url("/api/practice/transcribe"), body, headers);
        QCOMPARE(response.status, status);
        if (status == 200)
            QCOMPARE(response.json(), QJsonObject({ { "text", text } }));
        else if (status != 413)
            QVERIFY(!response.json().value("error").toString().isEmpty());
    }

    void clientGivingUpEndsTheModelsWork()
    {
        QNetworkAccessManager network;
        QNetworkReply *slow = startSlowPractice(network);
        QVERIFY(slow);
        // Leaves the server a moment to hand the request to the model, so the abort meets work
        // that is under way.
        QTest::qWait(50);
        slow->abort();
        // The client has gone and sees no answer, so the server's log is the place to learn that
        // it noticed. The health check after it shows that the server still serves others.
        QTRY_VERIFY(
            m_model.output().contains("POST /api/mock-interview/generate-questions closed by the client"));
        QCOMPARE(api("GET", "/health", {}).status, 200);
    }

    // A slow answer (the model's) and a quick one asked for on the same
    // connection go out in the order they were asked for.
    void pipelinedAnswersKeepTheirOrder()
    {
        // A bare socket is used because both requests must go out on one connection in a single
        // write, without waiting for the first answer.
        QTcpSocket raw;
        raw.connectToHost(QStringLiteral("127.0.0.1"), m_model.port());
        QVERIFY(raw.waitForConnected(5000));
        const QByteArray practice = R"({"job_title":"Slow"})";
        raw.write("POST /api/mock-interview/generate-questions HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer "
            + m_tokenA.toLatin1()
            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(practice.size())
            + "\r\n\r\n" + practice + "GET /health HTTP/1.1\r\nHost: a\r\n\r\n");
        QByteArray received;
        // The condition is evaluated again on each poll, and each time it appends what has newly
        // arrived, so received grows until it holds two status lines and the end of the second
        // body.
        QTRY_VERIFY_WITH_TIMEOUT((received += raw.readAll()).count("HTTP/1.1 200") == 2
                && received.endsWith("}") && received.contains("\"status\""),
            20000);
        // The key "questions" appears in the slow answer and "status" in the quick one, so their
        // positions give the order of the answers.
        QVERIFY2(received.indexOf("\"questions\"") < received.indexOf("\"status\""), received.constData());
    }

    void scoredPracticeAnswersBecomeStories()
    {
        const QJsonObject answer { { "job_title", "Engineer" },
            { "question_text", "Tell me about a migration you led." },
            { "candidate_response", "I moved billing onto a new ledger with dual writes." },
            { "model", "gemini" } };
        // Scored twice, as a retried request would be: one story.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(api("POST", "/api/mock-interview/evaluate-response", m_tokenA, answer).status, 200);
        // "ledger" appears in the answer and "migration" in the question, so the search must look
        // at both to find this story.
        const QJsonArray found
            = api("GET", "/api/stories?q=ledger%20migration", m_tokenA).json()["stories"].toArray();
        // Counts by question, since the search may also return other stories.
        const auto practised = std::count_if(found.begin(), found.end(),
            [](const QJsonValue &v) { return v["question"] == "Tell me about a migration you led."; });
        QCOMPARE(practised, 1);
        const QJsonObject story = found.first().toObject();
        QCOMPARE(story["answer"].toString(), answer["candidate_response"].toString());
        QCOMPARE(story["title"].toString(), "Tell me about a migration you led.");
        QCOMPARE(story["score"].toDouble(), 7.5);
        QCOMPARE(story["star_breakdown"].toObject()["action"].toString(), "Strong.");
        QCOMPARE(story["use_in_live"].toBool(), true);
        // Not the other account's.
        QVERIFY(api("GET", "/api/stories?q=ledger", m_tokenB).json()["stories"].toArray().isEmpty());

        // Scored 7.5: not weak. Scored low, it is offered to practise again.
        QCOMPARE(api("GET", "/api/mock-interview/weak-questions", m_tokenA).json()["questions"].toArray(),
            QJsonArray {});
        {
            // The scripted model gives 7.5 here, so the low score is written straight into the
            // table. The block closes this connection before the server is asked again.
            Database db;
            QVERIFY(db.open(m_database));
            QSqlQuery lower(db.connection());
            lower.prepare("UPDATE stories SET score = 4 WHERE question = ?");
            lower.addBindValue("Tell me about a migration you led.");
            QVERIFY(lower.exec());
        }
        QCOMPARE(api("GET", "/api/mock-interview/weak-questions", m_tokenA).json()["questions"].toArray(),
            QJsonArray { "Tell me about a migration you led." });
        QCOMPARE(api("GET", "/api/mock-interview/weak-questions", m_tokenB).json()["questions"].toArray(),
            QJsonArray {});
    }

    void storiesAreWrittenEditedMergedAndDeleted()
    {
        const auto count
            = [&] { return api("GET", "/api/stories", m_tokenA).json()["stories"].toArray().size(); };
        // Stories from the practice tests are already there, so the checks compare with this
        // count.
        const qsizetype before = count();
        const Headers key = { { "Idempotency-Key", "story-1" } };
        const QJsonObject written { { "title", "Pager rota" }, { "answer", "I rebuilt the on-call rota." } };
        const HttpResponse first = api("POST", "/api/stories", m_tokenA, written, key);
        const HttpResponse retry = api("POST", "/api/stories", m_tokenA, written, key);
        QCOMPARE(first.status, 201);
        QCOMPARE(retry.json()["id"], first.json()["id"]);
        QCOMPARE(retry.header("Idempotent-Replayed"), QByteArray("true"));
        QCOMPARE(count(), before + 1);
        const QString rota = first.json()["id"].toString();
        QCOMPARE(first.json()["story"].toObject()["use_in_live"].toBool(), true);
        // A story written by hand has no score, which is sent as null and not as 0, a value that
        // could be taken for a bad result.
        QVERIFY(first.json()["story"].toObject()["score"].isNull());

        // Sends two fields. The answer is not among them and must keep its text, as the checks
        // below show.
        const HttpResponse edited = api("PATCH", "/api/stories/" + rota, m_tokenA,
            { { "title", "On-call rota" }, { "use_in_live", false } });
        QCOMPARE(edited.status, 200);
        QCOMPARE(edited.json()["story"].toObject()["title"].toString(), "On-call rota");
        QCOMPARE(edited.json()["story"].toObject()["answer"].toString(), "I rebuilt the on-call rota.");
        QCOMPARE(edited.json()["story"].toObject()["use_in_live"].toBool(), false);

        const QString alerts = api("POST", "/api/stories", m_tokenA,
            { { "title", "Alerts" }, { "answer", "I deleted noisy alerts." } })
                                   .json()["id"]
                                   .toString();
        const HttpResponse merged
            = api("POST", "/api/stories/" + rota + "/merge", m_tokenA, { { "other_id", alerts } });
        QCOMPARE(merged.status, 200);
        // The story named in the path survives and keeps its id; its answer comes first, then a
        // blank line, then the other's.
        QCOMPARE(merged.json()["story"].toObject()["answer"].toString(),
            "I rebuilt the on-call rota.\n\nI deleted noisy alerts.");
        QCOMPARE(api("GET", "/api/stories/" + alerts, m_tokenA).status, 404);
        // Two stories were added and the merge removed one, so one more than at the start remains.
        QCOMPARE(count(), before + 1);

        // Another account's story answers exactly like an unknown one.
        const QString bobs
            = api("POST", "/api/stories", m_tokenB, { { "title", "Bob's" }, { "answer", "Mine." } })
                  .json()["id"]
                  .toString();
        QCOMPARE(api("GET", "/api/stories/" + rota, m_tokenB).status, 404);
        QCOMPARE(api("PATCH", "/api/stories/" + rota, m_tokenB, { { "title", "Taken" } }).status, 404);
        QCOMPARE(api("DELETE", "/api/stories/" + rota, m_tokenB).status, 404);
        // Tried from both sides: another account's story can neither be drawn into one's own nor
        // receive it.
        QCOMPARE(
            api("POST", "/api/stories/" + bobs + "/merge", m_tokenB, { { "other_id", rota } }).status, 404);
        QCOMPARE(
            api("POST", "/api/stories/" + rota + "/merge", m_tokenA, { { "other_id", bobs } }).status, 404);
        // The title is unchanged, so the refused requests did not write before they answered 404.
        QCOMPARE(api("GET", "/api/stories/" + rota, m_tokenA).json()["story"].toObject()["title"].toString(),
            "On-call rota");
        QCOMPARE(api("GET", "/api/stories/" + bobs, m_tokenB).status, 200);
        QCOMPARE(api("GET", "/api/stories", m_tokenA).status, 200);
        QCOMPARE(api(m_model, "GET", "/api/stories", QString()).status, 401);

        // And on the portal's pages.
        for (const QString &action :
            { QStringLiteral("delete"), QStringLiteral("live"), QStringLiteral("edit") })
            QCOMPARE(page(m_browserB, "POST", "/dashboard/stories/" + rota + "/" + action,
                         form({ { "csrf", dashboardToken(m_browserB) }, { "title", "Taken" },
                             { "answer", "Taken" } }))
                         .status,
                404);
        // The form posts above carry the second account's valid token, so their 404 comes from the
        // ownership of the story and not from the forgery check. Its list must not show the title,
        // while the owner's does.
        QVERIFY(!page(m_browserB, "GET", "/dashboard/stories").body.contains("On-call rota"));
        QVERIFY(page(m_browserA, "GET", "/dashboard/stories").body.contains("On-call rota"));

        QCOMPARE(api("DELETE", "/api/stories/" + rota, m_tokenA).status, 200);
        QCOMPARE(api("GET", "/api/stories/" + rota, m_tokenA).status, 404);
        QCOMPARE(count(), before);
    }

    void suggestionsKeepTheStoriesTheyDrewOn()
    {
        const QString id = createSession(m_tokenA, "Story Co");
        QJsonObject body = completion("Hi.");
        // Qt's JSON containers hand out copies, so the changed suggestion has to be put back into
        // the body before it is sent.
        QJsonObject told = body["ai_suggestions"].toArray().first().toObject();
        told["stories"] = QJsonArray { QJsonObject { { "id", "s-1" }, { "title", "Billing <migration>" } },
            QJsonObject { { "id", "s-2" }, { "title", "   " } }, "not a story" };
        body["ai_suggestions"] = QJsonArray { told };
        QCOMPARE(api("PATCH", "/api/sessions/" + id, m_tokenA, body).status, 200);
        const QJsonObject kept = session(m_tokenA, id)["ai_suggestions"].toArray().first().toObject();
        // The entry with a title of spaces and the bare string are dropped, and the good one stays
        // as it was. Bad entries do not make the whole completion fail.
        QCOMPARE(kept["stories"].toArray(),
            (QJsonArray { QJsonObject { { "id", "s-1" }, { "title", "Billing <migration>" } } }));
        // The title's angle brackets must be escaped inside the link. The link is drawn from the
        // id and title kept with the suggestion; this test stores no such story.
        const HttpResponse review = page(m_browserA, "GET", "/dashboard/sessions/" + id);
        QVERIFY2(review.body.contains("From your story: <a href=\"/dashboard/stories#story-s-1\">Billing "
                                      "&lt;migration&gt;</a>"),
            review.body.constData());
    }

    void usersCannotReachEachOthersRecords()
    {
        // The record before the attempts; the comparison after them shows that neither the
        // completion nor the request for notes left a trace.
        const QJsonObject before = session(m_tokenA, m_sessionA);
        for (const QByteArray &method : { QByteArray("GET"), QByteArray("PATCH"), QByteArray("DELETE") }) {
            const QJsonObject body = method == "PATCH" ? completion("stolen") : QJsonObject();
            // The answer is 404 and not 403, so a stranger does not learn that the id exists.
            QCOMPARE(api(method, "/api/sessions/" + m_sessionA, m_tokenB, body).status, 404);
        }
        QCOMPARE(
            api("POST", "/api/sessions/" + m_sessionA + "/ai", m_tokenB, { { "action", "generate_notes" } })
                .status,
            404);
        QCOMPARE(session(m_tokenA, m_sessionA), before);

        const QJsonArray listB = api("GET", "/api/sessions", m_tokenB).json().value("sessions").toArray();
        QVERIFY(std::none_of(
            listB.begin(), listB.end(), [&](const QJsonValue &v) { return v["id"] == m_sessionA; }));

        const QString resumeA
            = api("POST", "/api/resumes", m_tokenA, { { "title", "Private" }, { "text", "secret" } })
                  .json()
                  .value("id")
                  .toString();
        const QJsonArray resumesB = api("GET", "/api/resumes", m_tokenB).json().value("resumes").toArray();
        QVERIFY(std::none_of(
            resumesB.begin(), resumesB.end(), [&](const QJsonValue &v) { return v["id"] == resumeA; }));
        // A resume can also leak through a new session that links to it, so naming another
        // account's resume is refused with 400.
        QJsonObject fields = creationFields("Borrowed");
        fields["resume_id"] = resumeA;
        QCOMPARE(api("POST", "/api/sessions", m_tokenB, fields).status, 400);

        QCOMPARE(page(m_browserB, "GET", "/dashboard/sessions/" + m_sessionA).status, 404);
        // The owner gets 200 for the same page, so the 404 before it was not caused by a wrong
        // path.
        QCOMPARE(page(m_browserA, "GET", "/dashboard/sessions/" + m_sessionA).status, 200);
        const HttpResponse activate = page(m_browserB, "POST", "/dashboard/resumes/" + resumeA + "/activate",
            form({ { "csrf", dashboardToken(m_browserB) } }));
        QCOMPARE(activate.status, 404);
    }

    void refusedTokens_data()
    {
        QTest::addColumn<QString>("token");
        // A token has three parts joined by dots: header, payload and signature. The rows below
        // mix and change these parts.
        const QStringList good = m_tokenA.split('.');
        const QStringList other = m_tokenB.split('.');
        auto flipLast = [](QString s) {
            // Changes the last character but one. The final character of unpadded base64 may hold
            // spare bits that decoding ignores, so changing that one could leave the signature the
            // same. An A becomes B and anything else becomes A, so it does change.
            s[s.size() - 2] = s[s.size() - 2] == 'A' ? 'B' : 'A';
            return s;
        };
        // A header that claims the token is unsigned, encoded as tokens require: the URL alphabet
        // and no padding. Its row leaves the signature empty after the last dot.
        const QByteArray noneHeader
            = QByteArray(R"({"alg":"none","typ":"JWT"})")
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);

        QTest::newRow("signature changed") << good[0] + '.' + good[1] + '.' + flipLast(good[2]);
        // Each part is genuine, but the signature was made for the other payload.
        QTest::newRow("payload of another user") << good[0] + '.' + other[1] + '.' + good[2];
        QTest::newRow("alg none") << QString::fromLatin1(noneHeader) + '.' + good[1] + '.';
        // Signed with the right key, but by a clock set 3600 seconds back, so the lifetime of 60
        // given here has run out by the time it is used.
        QTest::newRow("expired") << TokenService(SharedSecret, 60, [] {
            return QDateTime::currentSecsSinceEpoch() - 3600;
        }).issue("someone", "someone@example.org");
        QTest::newRow("another server's key") << TokenService("a-different-key-of-enough-length-0123456789")
                                                     .issue("someone", "someone@example.org");
        QTest::newRow("not a token") << QString("garbage");
    }

    void refusedTokens()
    {
        QFETCH(QString, token);
        QCOMPARE(api("GET", "/api/sessions", token).status, 401);
        QCOMPARE(api("GET", "/api/sessions/" + m_sessionA, token).status, 401);
        QCOMPARE(api("POST", "/api/mock-interview/generate-questions", token, { { "job_title", "Engineer" } })
                     .status,
            401);
        const HttpResponse check = api("GET",
            "/api/session/verify-token?token=" + QString::fromLatin1(QUrl::toPercentEncoding(token)), {});
        // Asking about a bad token is a valid question, so the check answers 200 with valid set to
        // false, where the other routes answer 401.
        QCOMPARE(check.status, 200);
        QCOMPARE(check.json().value("valid"), QJsonValue(false));
    }

    void tokenCheckDecodesItsQuery()
    {
        // The third argument forces the dots to be encoded as %2E, though a URL does not need it.
        // A server that did not decode the query would find no separate parts and call the token
        // invalid.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(m_tokenA, {}, "."));
        QVERIFY(encoded.contains("%2E"));
        QCOMPARE(api("GET", "/api/session/verify-token?token=" + encoded, {}).json().value("valid"),
            QJsonValue(true));
        QCOMPARE(api("GET", "/api/session/verify-token", {}).json().value("valid"), QJsonValue(false));
    }

    void metacharactersStayVerbatimAndAreEscapedInPages()
    {
        // The text goes into the session's fields here and into the transcript and suggestion
        // below, so each way into the database is tried with it.
        QJsonObject fields = creationFields(Nasty);
        fields["job_description"] = Nasty;
        fields["ai_instructions"] = Nasty;
        const QString id = api("POST", "/api/sessions", m_tokenA, fields).json().value("id").toString();
        QVERIFY(!id.isEmpty());
        QJsonObject done = completion(Nasty);
        done["ai_suggestions"] = QJsonArray { QJsonObject {
            { "question", Nasty }, { "answer", Nasty }, { "timestamp", "09:00" }, { "source", Nasty } } };
        QCOMPARE(api("PATCH", "/api/sessions/" + id, m_tokenA, done).status, 200);

        const QJsonObject s = session(m_tokenA, id);
        // The API must return the text exactly as sent: escaping belongs to the page that shows
        // it, not to storage.
        QCOMPARE(s.value("company_name").toString(), Nasty);
        QCOMPARE(s.value("job_description").toString(), Nasty);
        QCOMPARE(s.value("ai_instructions").toString(), Nasty);
        QCOMPARE(s.value("transcript").toString(), Nasty);
        QCOMPARE(s.value("ai_suggestions").toArray().first()["answer"].toString(), Nasty);

        const QString html = QString::fromUtf8(page(m_browserA, "GET", "/dashboard/sessions/" + id).body);
        QVERIFY(!html.contains("<script>alert"));
        QVERIFY(html.contains("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"));
        // The page also escapes the single quote, which Qt's toHtmlEscaped leaves alone. That is
        // why the expected text below replaces it separately.
        QVERIFY(html.contains("Robert&#39;); DROP TABLE sessions;--"));
        // Placeholder-like text ("%1") is shown as typed, not filled with another value.
        QVERIFY(html.contains(QString(Nasty).toHtmlEscaped().replace("'", "&#39;") + " · "));
        const QString list = QString::fromUtf8(page(m_browserA, "GET", "/dashboard/sessions").body);
        QVERIFY(!list.contains("<script>alert"));
        QVERIFY(list.contains("&lt;script&gt;"));

        // An upload through the dashboard form, title and content alike.
        const QByteArray boundary = "----lumivale-test-boundary";
        // Covers the upload path too, where the values arrive as multipart fields and the file
        // name comes from the client.
        const HttpResponse uploaded = page(m_browserA, "POST", "/dashboard/documents",
            multipart(boundary,
                { { "csrf", dashboardToken(m_browserA) }, { "title", Nasty }, { "category", "<b>cat</b>" } },
                "<i>cv</i>.txt", Nasty.toUtf8()),
            "multipart/form-data; boundary=" + boundary);
        QCOMPARE(uploaded.status, 303);
        const QJsonArray documents
            = api("GET", "/api/documents", m_tokenA).json().value("documents").toArray();
        // Stored unescaped, with the tags in the category intact; the page checked next has to do
        // the escaping, for the file name as well.
        QVERIFY(std::any_of(documents.begin(), documents.end(),
            [](const QJsonValue &v) { return v["title"] == Nasty && v["category"] == "<b>cat</b>"; }));
        const QString docs = QString::fromUtf8(page(m_browserA, "GET", "/dashboard/documents").body);
        QVERIFY(!docs.contains("<b>cat</b>") && docs.contains("&lt;b&gt;cat&lt;/b&gt;"));
        QVERIFY(docs.contains("&lt;i&gt;cv&lt;/i&gt;.txt"));
    }

    void formsRefuseCrossSiteRequests()
    {
        const auto resumeCount
            = [&] { return api("GET", "/api/resumes", m_tokenA).json().value("resumes").toArray().size(); };
        const qsizetype before = resumeCount();
        const QByteArray boundary = "----csrf";
        // The browser's cookies are valid, so it is the empty or invented token alone that must
        // cause the 403.
        for (const QString &token : { QString(), QStringLiteral("forged-token") }) {
            const HttpResponse refused = page(m_browserA, "POST", "/dashboard/resumes",
                multipart(boundary, { { "csrf", token } }, "cv.txt", "text"),
                "multipart/form-data; boundary=" + boundary);
            QCOMPARE(refused.status, 403);
        }
        // A refusal must come before the file is stored, so the number of resumes is unchanged.
        QCOMPARE(resumeCount(), before);

        QCOMPARE(page(m_browserA, "POST", "/auth/sign-out", form({ { "csrf", "forged" } })).status, 403);
        QCOMPARE(page(m_browserA, "GET", "/dashboard").status, 200); // still signed in

        // The sign-in form, posted from elsewhere (no form cookie).
        const HttpResponse foreign = m_http.send("POST", m_model.url("/auth/desktop-auth"),
            form({ { "mode", "sign_in" }, { "email", "alice@example.org" }, { "password", Password } }),
            { { "Content-Type", "application/x-www-form-urlencoded" } });
        QCOMPARE(foreign.status, 403);
        QVERIFY(deepLinkIn(foreign.body).isEmpty());
    }

    void cookiesAndSignOut()
    {
        // A sign-in of its own, so that signing out does not end the browsers other tests share.
        Browser browser;
        const HttpResponse signedIn = submitSignIn(browser, "sign_in", "alice@example.org", Password);
        QCOMPARE(signedIn.status, 200);
        const QByteArray cookie = signedIn.header("Set-Cookie");
        // HttpOnly keeps scripts in a page from reading the cookie, and SameSite=Lax keeps
        // browsers from sending it with forms posted from other sites.
        QVERIFY(cookie.contains("HttpOnly"));
        QVERIFY(cookie.contains("SameSite=Lax"));
        QCOMPARE(page(browser, "GET", "/dashboard").status, 200);

        const HttpResponse out
            = page(browser, "POST", "/auth/sign-out", form({ { "csrf", dashboardToken(browser) } }));
        QCOMPARE(out.status, 303);
        const HttpResponse after = page(browser, "GET", "/dashboard");
        QCOMPARE(after.status, 303);
        // The redirect carries the page that was asked for, so that signing in can lead back to
        // it.
        QVERIFY(after.header("Location").startsWith("/auth/desktop-auth?return_to="));
    }

    // "Sign out everywhere" ends every token issued so far, wherever it is
    // used, and every browser sign-in; a sign-in afterwards works.
    void signingOutEverywhereRevokesEveryToken()
    {
        // A separate account, because this ends all of its tokens, and those of the shared
        // accounts are still needed.
        Browser browser;
        const QString old
            = tokenFrom(submitSignIn(browser, "create_account", "revoked@example.org", Password));
        QVERIFY(!old.isEmpty());
        const auto socketUrl = [this](const QString &token) {
            QUrl url = m_model.url("/ws");
            url.setScheme("ws");
            url.setQuery("token=" + QString::fromLatin1(QUrl::toPercentEncoding(token)));
            return url;
        };
        // An open socket authenticated once, when it connected. It has to be closed by the
        // sign-out itself, not by the next request.
        QWebSocket live;
        QSignalSpy connected(&live, &QWebSocket::connected);
        QSignalSpy disconnected(&live, &QWebSocket::disconnected);
        live.open(socketUrl(old));
        QVERIFY(connected.wait(5000));

        const HttpResponse out = page(browser, "POST", "/dashboard/account/sign-out-everywhere",
            form({ { "csrf", dashboardToken(browser) } }));
        QCOMPARE(out.status, 303);
        QTRY_VERIFY_WITH_TIMEOUT(!disconnected.isEmpty(), 10000);
        // WebSocket leaves codes from 4000 to 4999 to applications; this one tells the client that
        // it was signed out, as opposed to a lost connection.
        QCOMPARE(int(live.closeCode()), 4001);

        // The other server shares the database: it refuses the token too.
        for (ServerProcess *server : { &m_model, &m_bare }) {
            // Both ways of using the token are asked on both servers: the check says it is not
            // valid, and the API refuses it.
            QCOMPARE(
                api(*server, "GET",
                    "/api/session/verify-token?token=" + QString::fromLatin1(QUrl::toPercentEncoding(old)),
                    {})
                    .json()
                    .value("valid"),
                QJsonValue(false));
            QCOMPARE(api(*server, "GET", "/api/sessions", old).status, 401);
        }
        QWebSocket refused;
        // The spy waits for the disconnect and not for a refused connection, because the server
        // reports the reason in a close code, which exists only after the handshake.
        QSignalSpy refusedClosed(&refused, &QWebSocket::disconnected);
        refused.open(socketUrl(old));
        QVERIFY(refusedClosed.wait(10000));
        QCOMPARE(int(refused.closeCode()), 4001);
        QCOMPARE(page(browser, "GET", "/dashboard").status, 303); // this browser is signed out too

        Browser again;
        // A token issued after the sign-out must work, so the revocation tells old tokens from new
        // ones and does not block the account.
        const QString fresh = tokenFrom(submitSignIn(again, "sign_in", "revoked@example.org", Password));
        QCOMPARE(api("GET", "/api/sessions", fresh).status, 200);
        QCOMPARE(
            api("GET",
                "/api/session/verify-token?token=" + QString::fromLatin1(QUrl::toPercentEncoding(fresh)), {})
                .json()
                .value("valid"),
            QJsonValue(true));
        QWebSocket renewed;
        QSignalSpy renewedUp(&renewed, &QWebSocket::connected);
        renewed.open(socketUrl(fresh));
        QVERIFY(renewedUp.wait(5000));
    }

    // A click on one replica closes the account's sockets on every replica
    // sharing the PostgreSQL database, as the replica's own sockets close.
    void signingOutReachesEveryReplica_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        // This action ends in a redirect, while deleting the account answers with a page.
        QTest::newRow("sign out everywhere") << "/dashboard/account/sign-out-everywhere" << 303;
        QTest::newRow("account deleted") << "/dashboard/account/delete" << 200;
    }
    void signingOutReachesEveryReplica()
    {
        if (!m_pg)
            QSKIP("Replicas share one database only on PostgreSQL");
        QFETCH(QString, action);
        QFETCH(int, answer);
        Browser browser;
        // Built from the row's name, so the first row uses "replica-sign-out-everywhere" and each
        // row gets an account of its own; the second row deletes its account.
        const QString email
            = QStringLiteral("replica-%1@example.org").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString token = tokenFrom(submitSignIn(browser, "create_account", email, Password));
        QVERIFY(!token.isEmpty());

        // One socket on the replica that gets the click, one on the other, and one of another
        // account there, which must stay open.
        QWebSocket onA, onB, bystander;
        QVERIFY(openSocket(onA, m_model, token));
        QVERIFY(openSocket(onB, m_bare, token));
        QVERIFY(openSocket(bystander, m_bare, m_tokenB));
        QElapsedTimer clock;
        qint64 closedOnBAfter = -1;
        connect(&onB, &QWebSocket::disconnected, this, [&] { closedOnBAfter = clock.elapsed(); });
        QSignalSpy closedOnA(&onA, &QWebSocket::disconnected);

        // Prepared before the clock starts, since fetching the form token takes a request of its
        // own. The password is needed for deleting the account; both rows send the same body.
        const QByteArray body = form({ { "csrf", dashboardToken(browser) }, { "password", Password } });
        // The time runs from just before the click until the other replica's socket has closed, so
        // it includes the request itself.
        clock.start();
        QCOMPARE(page(browser, "POST", action, body).status, answer);
        // Waits longer than the limit checked next, so that a slow close is reported with its
        // measured time and not just as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(closedOnBAfter >= 0, 5000);
        QVERIFY2(closedOnBAfter < 1000, qPrintable(QStringLiteral("closed after %1 ms").arg(closedOnBAfter)));
        QTRY_VERIFY_WITH_TIMEOUT(!closedOnA.isEmpty(), 5000);
        for (const QWebSocket *socket : { &onA, &onB }) {
            QCOMPARE(int(socket->closeCode()), 4001);
            // The reason is the same on both replicas, so a client cannot tell whether the click
            // was made on its own.
            QCOMPARE(socket->closeReason(), QStringLiteral("Signed out everywhere"));
        }
        QVERIFY(stillOpen(bystander));
    }

    // Anything on the sign-out channel but an account's id closes nothing.
    // Notices are handled in the order sent, so once the canary's own notice
    // has closed its socket, the notice before it has been handled too.
    void signOutNoticesMustNameAnAccount()
    {
        if (!m_pg)
            QSKIP("Sign-out notices travel through PostgreSQL only");
        // A notice closes sockets but revokes nothing: the shared accounts serve.
        const QString &token = m_tokenA;
        const QString &canaryToken = m_tokenB;
        const QString id = userIdOf("alice@example.org");
        const QString canaryId = userIdOf("bob@example.org");
        QVERIFY(!id.isEmpty() && !canaryId.isEmpty());
        QWebSocket kept;
        QVERIFY(openSocket(kept, m_bare, token));

        Database db;
        QVERIFY(db.open(m_database));
        // The function pg_notify takes channel and payload as ordinary values, which can be bound;
        // the NOTIFY statement cannot be used that way.
        const auto notify = [&](const QString &payload) {
            QSqlQuery q(db.connection());
            q.prepare("SELECT pg_notify(?, ?)");
            q.addBindValue(QString(SignOutBroadcast::Channel));
            q.addBindValue(payload);
            return q.exec();
        };
        // Several are near misses of a real id: upper case, braces, a space at either end, two ids
        // at once and just the first 35 characters. Reading them loosely would close the kept
        // socket.
        const QStringList junk = { QString(""), QStringLiteral("someone"), id.toUpper(), "{" + id + "}",
            id + " ", " " + id, id + "," + canaryId, id.left(35), token };
        for (qsizetype i = 0; i < junk.size(); ++i) {
            // A new socket in each round, because the valid notice that ends the round closes it.
            QWebSocket canary;
            QVERIFY(openSocket(canary, m_bare, canaryToken));
            QSignalSpy canaryClosed(&canary, &QWebSocket::disconnected);
            QVERIFY(notify(junk[i]));
            // Sent second on the same connection. When this one has taken effect, the junk before
            // it has been dealt with, so no fixed waiting time is needed.
            QVERIFY(notify(canaryId));
            QVERIFY(canaryClosed.wait(5000));
            QCOMPARE(int(canary.closeCode()), 4001);
            QVERIFY2(stillOpen(kept), qPrintable(QStringLiteral("closed by notice %1").arg(i)));
        }
        // Each was refused as naming no account, not looked up as one.
        QCOMPARE(m_bare.output().count("Ignored a sign-out notice"), junk.size());
    }

    void signInLinkCarriesState_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("state");
        QTest::newRow("no state") << QString() << QString();
        QTest::newRow("plain state") << "?state=abc123"
                                     << "abc123";
        // Decodes to "a b&c=d". Put into the link unencoded, the & and = would split it into
        // further query items.
        QTest::newRow("state needing encoding") << "?state=a%20b%26c%3Dd"
                                                << "a b&c=d";
    }

    void signInLinkCarriesState()
    {
        QFETCH(QString, query);
        QFETCH(QString, state);
        Browser browser;
        const HttpResponse done = submitSignIn(browser, "sign_in", "alice@example.org", Password, query);
        QCOMPARE(done.status, 200);
        const QUrl link = deepLinkIn(done.body);
        QCOMPARE(link.scheme(), "lumivale");
        // The link has the form of a scheme followed directly by a query, so the client must not
        // look for a host or path.
        QVERIFY(link.host().isEmpty() && link.path().isEmpty());
        const QUrlQuery items(link);
        // Without a state in the request the link has no state item at all, not an empty one.
        QCOMPARE(items.hasQueryItem("state"), !state.isEmpty());
        QCOMPARE(items.queryItemValue("state", QUrl::FullyDecoded), state);
        QVERIFY(done.body.contains("http-equiv=\"refresh\""));
        const QString token = items.queryItemValue("token", QUrl::FullyDecoded);
        // The token in the link is used for a real request, so it is shown to be complete and not
        // just present.
        QCOMPARE(api("GET", "/api/sessions", token).status, 200);
    }

    void signInReturnsOnlyToTheDashboard()
    {
        Browser browser;
        const HttpResponse back = submitSignIn(
            browser, "sign_in", "alice@example.org", Password, "?return_to=/dashboard/resumes");
        // A path inside the dashboard is followed by a redirect, in place of the page with the
        // deep link.
        QCOMPARE(back.status, 303);
        QCOMPARE(back.header("Location"), QByteArray("/dashboard/resumes"));

        Browser other;
        // An address on another site is dropped, and the answer is the usual page with 200.
        // Following it would turn the sign-in form into a way to send users elsewhere.
        const HttpResponse elsewhere = submitSignIn(
            other, "sign_in", "alice@example.org", Password, "?return_to=https%3A%2F%2Fevil.example%2F");
        QCOMPARE(elsewhere.status, 200);
        QVERIFY(elsewhere.header("Location").isEmpty());

        // A line break after the path would split the Location header.
        Browser third;
        // The value starts like an allowed path, so a check of the beginning alone would let the
        // line break %0A through.
        const HttpResponse split
            = submitSignIn(third, "sign_in", "alice@example.org", Password, "?return_to=%2Fdashboard%0A");
        QCOMPARE(split.status, 200);
        QVERIFY(split.header("Location").isEmpty());
    }

    // Whatever a client puts in the path reaches the log as one line.
    void requestPathsCannotForgeLogLines()
    {
        // %0A decodes to a line break that would begin a false log entry, and %1B starts a
        // terminal sequence that clears the screen of whoever reads the log.
        QCOMPARE(m_http
                     .send("GET",
                         QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_model.port())
                             + "/x%0A[Lumivale Server] GET /forged 200%1B[2J"))
                     .status,
            404);
        // First waits until the entry is there in its escaped form. Without that, the two checks
        // below could pass because nothing had been logged yet.
        QTRY_VERIFY(m_model.output().contains("\\u000a[Lumivale Server] GET /forged"));
        QVERIFY(!m_model.output().contains("\n[Lumivale Server] GET /forged"));
        QVERIFY(!m_model.output().contains("\x1b[2J"));
    }

    void accountsKeepOnlyAnArgon2idHash()
    {
        // The address differs from an existing one in its capitals and a space at the end, yet it
        // counts as the same account and gets 409.
        QCOMPARE(
            submitSignIn(m_browserB, "create_account", "ALICE@example.org ", "another password").status, 409);

        Database db;
        QVERIFY(db.open(m_database));
        QSqlQuery q(db.connection());
        // Reads all accounts, including those made by earlier tests.
        QVERIFY(q.exec("SELECT email, password_hash FROM users ORDER BY email"));
        int rows = 0;
        while (q.next()) {
            ++rows;
            const QString hash = q.value(1).toString();
            QVERIFY2(hash.startsWith("$argon2id$"), qPrintable(hash));
            QVERIFY(!hash.contains(Password));
        }
        // With no rows the loop would check nothing and still pass; at least the two accounts from
        // initTestCase must be there.
        QVERIFY(rows >= 2);
    }

    void repeatedFailuresAreSlowedDown()
    {
        // The failures count against an account of its own, so the shared ones stay free to sign
        // in.
        Browser browser;
        QCOMPARE(submitSignIn(browser, "create_account", "carol@example.org", Password).status, 200);
        for (int attempt = 1; attempt <= 4; ++attempt)
            QCOMPARE(submitSignIn(browser, "sign_in", "carol@example.org", "wrong password").status, 401);
        // Now even the right password must wait.
        const HttpResponse blocked = submitSignIn(browser, "sign_in", "carol@example.org", Password);
        QCOMPARE(blocked.status, 429);
        // The client is told how many seconds to wait, and that must be at least one; a zero would
        // invite an immediate retry.
        QVERIFY(blocked.header("Retry-After").toInt() >= 1);
        QVERIFY(deepLinkIn(blocked.body).isEmpty());
        // Each poll is a sign-in with the right password. The wait has to run out within eight
        // seconds, so attempts refused in the meantime must not keep extending it.
        QTRY_COMPARE_WITH_TIMEOUT(
            submitSignIn(browser, "sign_in", "carol@example.org", Password).status, 200, 8000);
    }

    void failuresSentSideBySideAreSlowedDownToo()
    {
        Browser browser;
        QCOMPARE(submitSignIn(browser, "create_account", "dave@example.org", Password).status, 200);
        const HttpResponse formPage = page(browser, "GET", "/auth/desktop-auth");
        browser.take(formPage);
        // One form page serves all six copies, so they can start together without fetching a token
        // for each.
        const QByteArray wrong = form({ { "csrf", hiddenValue(formPage.body, "csrf") }, { "mode", "sign_in" },
            { "email", "dave@example.org" }, { "password", "wrong password" } });
        QNetworkAccessManager network;
        const QList<QNetworkReply *> replies
            = postSideBySide(network, m_model.url("/auth/desktop-auth"), browser, wrong, 6);
        QList<int> statuses;
        for (QNetworkReply *reply : std::as_const(replies))
            statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        qDeleteAll(replies);
        // Three failures are free and the fourth starts the wait, however the attempts were sent.
        QVERIFY2(statuses.count(401) <= 4, qPrintable(QString::number(statuses.count(401))));
        // Of six attempts at most four get as far as the password check, which leaves two or more
        // turned away. If failures were counted only after the slow hashing, all six could slip
        // through.
        QVERIFY(statuses.count(429) >= 2);
    }

    // Strangers guessing at an account do not lock out a browser that has
    // signed in to it before.
    void rememberedBrowserIsNotLockedOutByOthers()
    {
        // Creating the account signs this browser in, which is what makes it known to the account
        // afterwards.
        Browser owner;
        QCOMPARE(submitSignIn(owner, "create_account", "erin@example.org", Password).status, 200);
        Browser stranger;
        for (int attempt = 0; attempt < 5; ++attempt)
            submitSignIn(stranger, "sign_in", "erin@example.org", "guess " + QString::number(attempt));
        // The right password does not help the stranger while the wait runs. Both browsers come
        // from the same loopback address, so it is what the browser carries that tells them apart.
        QCOMPARE(submitSignIn(stranger, "sign_in", "erin@example.org", Password).status, 429);
        QCOMPARE(submitSignIn(owner, "sign_in", "erin@example.org", Password).status, 200);
    }

    // Account creation per address, and password hashes waiting at once,
    // are bounded: the overflow is told when to come back.
    void signInFloodsAreTurnedAway()
    {
        // A server of its own, so the low limits and used-up attempts do not touch the shared
        // ones.
        ServerProcess small;
        QVERIFY2(small.start({ {}, {}, SharedSecret,
                     { "--max-accounts-per-address", "2", "--max-pending-password-hashes", "1" } }),
            qPrintable(small.why()));
        // Like submitSignIn but for this server. It does not store the cookies of the final
        // answer, so the browser stays signed out between the calls.
        const auto signIn = [&](Browser &browser, const QString &mode, const QString &email) {
            const HttpResponse formPage = m_http.send("GET", small.url("/auth/desktop-auth"));
            browser.take(formPage);
            const HttpResponse done = m_http.send("POST", small.url("/auth/desktop-auth"),
                form({ { "csrf", hiddenValue(formPage.body, "csrf") }, { "mode", mode }, { "email", email },
                    { "password", Password } }),
                { { "Cookie", browser.cookieHeader() },
                    { "Content-Type", "application/x-www-form-urlencoded" } });
            return done;
        };
        Browser browser;
        QCOMPARE(signIn(browser, "create_account", "one@example.org").status, 200);
        QCOMPARE(signIn(browser, "create_account", "two@example.org").status, 200);
        const HttpResponse third = signIn(browser, "create_account", "three@example.org");
        // The limit is 2, so the third account from the same address is refused, with a time to
        // come back.
        QCOMPARE(third.status, 429);
        QVERIFY(third.header("Retry-After").toInt() > 0);

        const HttpResponse formPage = m_http.send("GET", small.url("/auth/desktop-auth"));
        browser.take(formPage);
        // The account exists and the password is right, so a refusal here is due to the load and
        // not to failed attempts.
        const QByteArray attempt = form({ { "csrf", hiddenValue(formPage.body, "csrf") },
            { "mode", "sign_in" }, { "email", "one@example.org" }, { "password", Password } });
        QNetworkAccessManager network;
        const QList<QNetworkReply *> replies
            = postSideBySide(network, small.url("/auth/desktop-auth"), browser, attempt, 4);
        int busy = 0;
        for (QNetworkReply *reply : std::as_const(replies)) {
            // One hash may be pending, so some of the four requests that arrive together find no
            // room and get 503.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 503) {
                ++busy;
                QVERIFY(reply->rawHeader("Retry-After").toInt() > 0);
            }
        }
        qDeleteAll(replies);
        // How many are refused depends on timing, so one is enough.
        QVERIFY(busy >= 1);
    }

    void servesHttpsWithSecureCookies()
    {
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem");
        const QString key = dir.filePath("key.pem");
        QProcess openssl;
        // Makes a self-signed certificate for one day. The address has to be in subjectAltName,
        // since clients match an IP address there and not in the common name.
        openssl.start("openssl",
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert });
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);

        ServerProcess tls;
        // Uses the shared database and signing key, so the first account's token is valid here
        // without another sign-in.
        QVERIFY2(tls.start({ m_database, {}, SharedSecret, { "--tls-cert", cert, "--tls-key", key } }),
            qPrintable(tls.why()));
        QCOMPARE(tls.url("/").scheme(), "https");
        // A separate client, so that accepting this certificate does not carry over to m_http.
        HttpClient client;
        client.trust(QSslCertificate::fromPath(cert));
        const HttpResponse check = client.send("GET", tls.url("/api/session/verify-token?token=" + m_tokenA));
        QCOMPARE(check.json().value("valid"), QJsonValue(true));

        const HttpResponse formPage = client.send("GET", tls.url("/auth/desktop-auth"));
        QCOMPARE(formPage.status, 200);
        // The Secure attribute keeps browsers from sending the cookie over plain HTTP.
        QVERIFY2(
            formPage.header("Set-Cookie").contains("; Secure"), formPage.header("Set-Cookie").constData());
        // The server is stopped explicitly to see that it ends with exit code 0.
        QCOMPARE(tls.stop(), 0);
    }

    // A file whose text cannot be read, or one too large, leaves nothing behind.
    void unreadableUploadsStoreNothing_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        // Starts like a PDF and then breaks off, so it is recognised by its beginning but has no
        // text to read. The next row does the same with the signature of a zip archive, the
        // container a Word document uses.
        QTest::newRow("damaged PDF") << "cv.pdf" << QByteArray("%PDF-1.7\n1 0 obj <<") << 400;
        QTest::newRow("not a Word document") << "cv.docx" << QByteArray("PK\x03\x04 not really") << 400;
        QTest::newRow("unknown kind") << "cv.odt" << QByteArray("text") << 400;
        // 12 << 20 bytes still fit into an upload, so the form itself refuses the file with 400.
        // The 17 MiB of the next row are too much for the request as a whole and get 413.
        QTest::newRow("12 MiB") << "cv.txt" << QByteArray(12 << 20, 'a') << 400;
        QTest::newRow("beyond what an upload may carry") << "cv.txt" << QByteArray(17 << 20, 'a') << 413;
    }

    void unreadableUploadsStoreNothing()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        const auto resumeCount
            = [&] { return api("GET", "/api/resumes", m_tokenA).json().value("resumes").toArray().size(); };
        const qsizetype before = resumeCount();
        const QByteArray boundary = "----unreadable";
        // A sanitizer build on a busy machine takes its time over 12 MiB.
        const HttpResponse refused = page(m_browserA, "POST", "/dashboard/resumes",
            multipart(boundary, { { "csrf", dashboardToken(m_browserA) } }, fileName, content),
            "multipart/form-data; boundary=" + boundary, 60000);
        QCOMPARE(refused.status, status);
        // With 400 the user gets the form back with a message that screen readers announce; 413
        // comes without that form, so it is not checked.
        if (status == 400)
            QVERIFY(refused.body.contains("id=\"file-error\" role=\"alert\""));
        // A row stored before the text was extracted would show up here.
        QCOMPARE(resumeCount(), before);
    }

    // Last: stops the servers, one of them while it is still answering.
    void logsHoldNoSecretsAndShutdownIsGraceful()
    {
        // Puts a token into a request line first, so that the search of the log further down has
        // something to find if queries were logged.
        QCOMPARE(api("GET", "/api/session/verify-token?token=" + m_tokenA, {}).json().value("valid"),
            QJsonValue(true));

        QNetworkAccessManager network;
        QNetworkReply *slow = startSlowPractice(network);
        QVERIFY(slow);
        QTest::qWait(100);
        // Makes sure the slow request is still open, as otherwise the stop below would not show
        // that pending work is finished.
        QVERIFY(!slow->isFinished());

        const QString live = createSession(m_tokenA, "Live Call");
        QWebSocket socket;
        QUrl socketUrl = m_model.url("/ws");
        socketUrl.setScheme("ws");
        // Ties the socket to a session, so the server is stopped in the middle of a live call.
        socketUrl.setQuery("token=" + m_tokenA + "&session_id=" + live);
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        socket.open(socketUrl);
        QVERIFY(connected.wait(5000));

        // The server must end by itself with code 0, while the practice request and the socket are
        // still open.
        QCOMPARE(m_model.stop(), 0);
        QTRY_VERIFY(!disconnected.isEmpty());
        // The code for a server going away, unlike 4001, which would tell the client that it had
        // been signed out.
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
        QTRY_VERIFY(slow->isFinished());
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The answer in progress arrives complete, with both questions, and is not cut off by the
        // shutdown.
        QCOMPARE(QJsonDocument::fromJson(slow->readAll()).object().value("questions").toArray().size(), 2);
        QCOMPARE(m_bare.stop(), 0);
        const QByteArray log = m_model.output() + m_bare.output();
        // The path is logged without its query. This also shows that the log was captured, so the
        // searches for secrets below do not pass on empty text.
        QVERIFY(log.contains("GET /api/session/verify-token 200"));
        QVERIFY(log.contains("Stopped."));
        // A failure prints just the first 12 characters, so the test's own output does not spell
        // out a whole token.
        for (const QString &secret : { m_tokenA, m_tokenB, Password, QString::fromLatin1(SharedSecret) })
            QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret.left(12)));
        // Looks for the signature by itself as well, in case a token was logged in part.
        QVERIFY(!log.contains(m_tokenA.split('.').last().toLatin1()));
    }
};

QTEST_GUILESS_MAIN(ServerApiTest)
#include "tst_serverapi.moc"
