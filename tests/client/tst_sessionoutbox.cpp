/*
 * Follows session saves from the end of a session until the portal has them or they are given up.
 * Finishing a session makes two saves, a PATCH of the session and a POST that starts the AI notes,
 * and each lies as a file in the outbox until an answer settles it. The cases play a portal that
 * is down, silent, refusing or back again, and then compare the requests it recorded with the
 * files left over. Client and portal share the test's event loop, so results are waited for with
 * the QTRY macros, and a fixed 300 ms wait shows that nothing more is sent.
 */
#include "client/api/ApiClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lumivale;

namespace {

constexpr int answerTimeoutMs = 15000;

// Matches method and target exactly. A match adds 1, since the comparison is a bool.
int countRequests(const RecordingHttpServer &server, const QByteArray &method, const QByteArray &target)
{
    int count = 0;
    for (const RecordingHttpServer::Request &request : server.requests())
        count += request.method == method && request.target == target;
    return count;
}

// A client over its own outbox whose stored token the case changes at will.
struct OutboxClient {
    // The order of these members matters: the client uses the directory, the network and the
    // token, so it is built after them and destroyed before them.
    QTemporaryDir dir;
    QNetworkAccessManager network;
    QString storedToken;
    ApiClient client;

    // The token is read through the lambda whenever the client asks, so assigning storedToken is
    // enough to play a change of account.
    explicit OutboxClient(const QUrl &portal, QString token = {})
        : storedToken(std::move(token))
        , client({ portal, QUrl(), portal, QUrl() }, &network, SessionOutbox(dir.path()),
              [this]() -> std::optional<QString> { return storedToken; })
    {
    }

    // Opens a second outbox over the same directory, so the answer comes from the files and not
    // from the client's own state.
    QList<OutboxEntry> entries() const { return SessionOutbox(dir.path()).entries(); }
};

} // namespace

class SessionOutboxTest : public QObject {
    Q_OBJECT

private slots:
    void portalDownAtSessionEndLosesNothing()
    {
        QTemporaryDir outboxDir;
        // Nobody listens on this port yet. The address is fixed now so that the server can appear
        // under it later, as a portal coming back would.
        const quint16 port = RecordingHttpServer::unusedPort();
        const QUrl portal = RecordingHttpServer::urlFor(port);
        QNetworkAccessManager network;
        ApiClient client({ portal, QUrl(), portal, QUrl() }, &network, SessionOutbox(outboxDir.path()),
            [] { return QStringLiteral("tok-1"); });

        LogCapture log;
        // The length is given in milliseconds: 90000 must arrive as "duration_seconds":90 below.
        client.completeLiveSession("s1", "tok-1", 90000, "10:00 You: hello", {});
        // Each save reports its own failure. Waiting for both makes sure neither is still on its
        // way when the server starts.
        QTRY_VERIFY(log.mentions(QStringLiteral("[InterviewHUD] Web session save error:")));
        QTRY_VERIFY(log.mentions(QStringLiteral("[InterviewHUD] AI notes generation trigger error:")));
        QCOMPARE(SessionOutbox(outboxDir.path()).entries().size(), 2);
        // Reads the raw files, so a token stored under any field name would be found.
        for (const QFileInfo &file : QDir(outboxDir.path()).entryInfoList(QDir::Files)) {
            QFile entry(file.filePath());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY2(!entry.readAll().contains("tok-1"), "the outbox keeps the transcript, never the token");
        }

        // The portal comes back; the next request that reaches it carries the saves along.
        RecordingHttpServer server(port);
        // The port was only free when it was picked; another process may have taken it since.
        QVERIFY(server.isListening());
        server.respondWith(200, R"({"sessions":[]})");
        // Set up before the request, or an early delivery would be missed.
        QSignalSpy delivered(&client, &ApiClient::pendingSaveDelivered);
        // The list itself is not of interest. A request that gets through is what makes the client
        // send its waiting saves.
        client.fetchSessions("tok-1", &client, [](const auto &) {});
        QTRY_COMPARE(delivered.size(), 2);

        QCOMPARE(countRequests(server, "PATCH", "/api/sessions/s1"), 1);
        QCOMPARE(countRequests(server, "POST", "/api/sessions/s1/ai"), 1);
        for (const RecordingHttpServer::Request &request : server.requests()) {
            // Compares the start of the raw body, so the order of the fields counts as well as
            // their values.
            if (request.method == "PATCH")
                QVERIFY(request.body.startsWith(R"({"status":"completed","duration_seconds":90,)"
                                                R"("transcript":"10:00 You: hello")"));
            if (request.method != "GET")
                QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        }
        QVERIFY(SessionOutbox(outboxDir.path()).entries().isEmpty());
    }

    void processKilledBeforeTheAnswerSendsEachSaveOnceAfterRestart()
    {
        QTemporaryDir outboxDir;
        RecordingHttpServer server;
        // With true as the third value the server records the request but holds back its answer,
        // so the helper is killed while both saves are unanswered.
        server.respondWith([](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 200, "{}", true };
        });

        // A process of its own, because the kill must hit the client and leave the test and its
        // server running.
        QProcess first;
        first.start(
            QStringLiteral(CLIENT_TEST_HELPER), { "end-session", outboxDir.path(), server.url().toString() });
        QVERIFY(first.waitForStarted());
        QTRY_COMPARE(server.requests().size(), 2);
        first.kill(); // SIGKILL: no chance to tidy up
        QVERIFY(first.waitForFinished());

        // Collected before clear() drops the recorded requests.
        QStringList firstKeys;
        for (const RecordingHttpServer::Request &request : server.requests())
            firstKeys.append(QString::fromLatin1(request.header("Idempotency-Key")));
        server.clear();
        server.respondWith(200, "{}");

        QProcess restarted;
        // The spy waits by running the event loop, from which the server answers.
        // waitForFinished() would block that loop, and the helper would get no answer.
        QSignalSpy finished(&restarted, &QProcess::finished); // our server must keep serving meanwhile
        restarted.start(QStringLiteral(CLIENT_TEST_HELPER),
            { "retry", outboxDir.path(), server.url().toString(), "tok-helper" });
        QVERIFY(finished.wait(30000));
        QCOMPARE(restarted.exitCode(), 0);

        // The exact number matters: a third request would mean that a save was sent twice.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(countRequests(server, "PATCH", "/api/sessions/s-42"), 1);
        QCOMPARE(countRequests(server, "POST", "/api/sessions/s-42/ai"), 1);
        QStringList retriedKeys;
        for (const RecordingHttpServer::Request &request : server.requests()) {
            retriedKeys.append(QString::fromLatin1(request.header("Idempotency-Key")));
            // The key travels in the body as well as in the header.
            QVERIFY(request.body.contains(request.header("Idempotency-Key")));
        }
        // The two saves may arrive in either order, so the keys are compared as sorted lists.
        firstKeys.sort();
        retriedKeys.sort();
        QCOMPARE(retriedKeys, firstKeys); // the portal can tell it already has these
        QVERIFY(QDir(outboxDir.path()).entryList(QDir::Files).isEmpty());
    }

    void aSaveGoesOnlyWithTheTokenOfTheAccountThatMadeIt()
    {
        RecordingHttpServer portal;
        // 503 is an answer that keeps both saves in the outbox for later.
        portal.respondWith(503, "{}");
        OutboxClient user(portal.url(), QStringLiteral("tok-alice"));
        user.client.completeLiveSession("s1", "tok-alice", 90000, "10:00 You: mine", {});
        QTRY_COMPARE(portal.requests().size(), 2);

        // Another account signs in on this machine: the portal is back, but
        // the transcript is not sent with that account's token.
        portal.clear();
        portal.respondWith(200, "{}");
        user.storedToken = QStringLiteral("tok-bob");
        // Tries both ways a save can leave: an explicit retry and a request that gets through.
        // Only the list request may arrive.
        user.client.retryPendingSaves();
        user.client.fetchSessions("tok-bob", &user.client, [](const auto &) {});
        QTRY_COMPARE(portal.requests().size(), 1);
        // That something does not happen cannot be polled for, so a wrongly sent save gets a
        // moment to show up.
        QTest::qWait(300);
        QCOMPARE(portal.requests().size(), 1);
        QCOMPARE(user.entries().size(), 2);

        // Back under the account that made it (its pause over), it goes.
        user.storedToken = QStringLiteral("tok-alice");
        // No call starts this attempt: the client tries again by itself once the pause is over,
        // which takes longer than the usual waiting time of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(user.entries().isEmpty(), 30000);
        for (const RecordingHttpServer::Request &request : portal.requests()) {
            if (request.method != "GET")
                QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-alice"));
        }
    }

    // A 4xx answer is final, since the same save would be refused again. The exceptions are 408,
    // 425 and 429, which like the 5xx answers speak of a passing state.
    void theAnswerDecidesWhetherASaveIsKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("deleted session") << 404 << false;
        QTest::newRow("bad request") << 400 << false;
        QTest::newRow("forbidden") << 403 << false;
        QTest::newRow("timeout") << 408 << true;
        QTest::newRow("too early") << 425 << true;
        QTest::newRow("too many requests") << 429 << true;
        QTest::newRow("server error") << 500 << true;
        QTest::newRow("unavailable") << 503 << true;
    }

    void theAnswerDecidesWhetherASaveIsKept()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        RecordingHttpServer portal;
        portal.respondWith(status, "{}");
        OutboxClient user(portal.url(), QStringLiteral("tok-1"));
        LogCapture log;
        user.client.completePracticeSession("s1", "tok-1", 5000, "Q: Why?");
        QTRY_COMPARE(portal.requests().size(), 2);
        // Finishing a practice session also makes two saves, and both get the same answer, so
        // either both stay or both go.
        QTRY_COMPARE(user.entries().size(), kept ? 2 : 0);
        QTRY_COMPARE(
            log.mentions(QStringLiteral("[SessionOutbox] The portal refused a session save")), !kept);

        // Another request reaching the portal at once does not cut a pause short.
        user.client.retryPendingSaves();
        QTest::qWait(300);
        // Still the first two requests: a refused save is gone, and a kept one waits for its pause
        // to end.
        QCOMPARE(portal.requests().size(), 2);
    }

    void aFailedSaveIsTriedAgainAfterAPause()
    {
        RecordingHttpServer portal;
        portal.respondWith(503, "{}");
        OutboxClient user(portal.url(), QStringLiteral("tok-1"));
        QElapsedTimer sinceFailure;
        user.client.completePracticeSession("s1", "tok-1", 5000, "Q: Why?");
        QTRY_COMPARE(portal.requests().size(), 2);
        // Starts when the server has both requests, which is only about when the client learns of
        // the failure. The limit below therefore checks that there is a real pause, not its exact
        // length.
        sinceFailure.start();
        portal.respondWith(200, "{}");
        QTRY_VERIFY_WITH_TIMEOUT(user.entries().isEmpty(), 30000);
        QVERIFY2(sinceFailure.elapsed() >= 9000, qPrintable(QString::number(sinceFailure.elapsed())));
        // Two failed attempts and two that succeeded; the pause hides no further tries.
        QCOMPARE(portal.requests().size(), 4);
    }

    // A portal that takes the save and never answers must not keep it "on
    // its way" for ever: past its deadline it is unanswered, stays, and goes
    // again once the portal answers.
    void aSaveThePortalNeverAnswersIsSentAgain()
    {
        RecordingHttpServer portal;
        portal.respondWith([](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 200, "{}", true };
        });
        OutboxClient user(portal.url(), QStringLiteral("tok-1"));
        // Shortens only the deadline for saves, to 300 ms, and leaves the one for the token check
        // as it is.
        user.client.setDeadlines(ApiClient::tokenCheckDeadline, std::chrono::milliseconds(300));
        LogCapture log;
        user.client.completeLiveSession("s1", "tok-1", 90000, "10:00 You: hello", {});
        QTRY_COMPARE(portal.requests().size(), 2);
        QTRY_VERIFY(
            log.mentions("Web session save error") && log.mentions("AI notes generation trigger error"));
        // Running into the deadline says nothing about whether the portal took the save, so both
        // entries have to stay.
        QCOMPARE(user.entries().size(), 2);

        portal.respondWith(200, R"({"sessions":[]})");
        QSignalSpy delivered(&user.client, &ApiClient::pendingSaveDelivered);
        // Unlike a save answered with 503, an unanswered one does not sit out a pause: it goes
        // along with the next request that gets through.
        user.client.fetchSessions("tok-1", &user.client, [](const auto &) {});
        QTRY_COMPARE(delivered.size(), 2);
        QVERIFY(user.entries().isEmpty());
        // One unanswered attempt and one delivered, for each of the two saves.
        QCOMPARE(countRequests(portal, "PATCH", "/api/sessions/s1"), 2);
        QCOMPARE(countRequests(portal, "POST", "/api/sessions/s1/ai"), 2);
        const QList<RecordingHttpServer::Request> &sent = portal.requests();
        // The first two requests are the unanswered saves. What follows is the list request and
        // the repeats, in no fixed order.
        for (const RecordingHttpServer::Request &retry : sent.mid(2)) {
            if (retry.method == "GET")
                continue;
            // The same key: a portal that did take the first one can tell.
            QVERIFY(
                std::any_of(sent.begin(), sent.begin() + 2, [&](const RecordingHttpServer::Request &first) {
                    // Looks through both first requests, because a repeat need not have the same
                    // position as its original.
                    return first.header("Idempotency-Key") == retry.header("Idempotency-Key");
                }));
        }
    }

    void aSaveOlderThanAWeekIsDropped()
    {
        RecordingHttpServer portal;
        portal.respondWith(200, "{}");
        OutboxClient user(portal.url(), QStringLiteral("tok-1"));
        // Put into the outbox directly, since the entry needs a date of its own: 8 days back, one
        // past the limit of 7. The account is the signed-in one, so age is the only reason left to
        // hold it back.
        QVERIFY(
            SessionOutbox(user.dir.path())
                .add({ SessionOutbox::newId(), "PATCH", QUrl(portal.url().toString() + "/api/sessions/old"),
                    R"({"status":"completed"})", "live", SessionOutbox::accountOf("tok-1"),
                    QDateTime::currentDateTimeUtc().addDays(-8) }));
        LogCapture log;
        user.client.retryPendingSaves();
        QTRY_VERIFY(user.entries().isEmpty());
        QVERIFY(log.mentions(QStringLiteral("[SessionOutbox] A session save older than 7 days was dropped")));
        QTest::qWait(300);
        // Dropped means not sent either, although this portal would have accepted it.
        QCOMPARE(portal.requests().size(), 0);
    }

    // Both rows expect the same end: whether the last attempt succeeds or fails, nothing is kept.
    void signingOutTriesOnceMoreThenForgets_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("portal still down") << 503;
        QTest::newRow("portal back") << 200;
    }

    void signingOutTriesOnceMoreThenForgets()
    {
        QFETCH(int, status);
        RecordingHttpServer portal;
        portal.respondWith(503, "{}");
        OutboxClient user(portal.url(), QStringLiteral("tok-1"));
        LogCapture log;
        user.client.completeLiveSession("s1", "tok-1", 90000, "10:00 You: private", {});
        QTRY_COMPARE(portal.requests().size(), 2);
        // Both refusals have come back: a save still on its way at sign-out
        // would be its own last attempt.
        QTRY_VERIFY(
            log.mentions("Web session save error") && log.mentions("AI notes generation trigger error"));

        // Changed only after both failures are in, so this status answers the last attempts alone.
        portal.respondWith(status, "{}");
        user.client.forgetAccount(QStringLiteral("tok-1"));
        // Checked without waiting: the files must be gone when forgetAccount() returns, before the
        // last attempts are answered.
        QVERIFY(QDir(user.dir.path()).entryList(QDir::Files).isEmpty()); // at once
        // Two requests from the end of the session and two last attempts, which go out although
        // their files are already deleted.
        QTRY_COMPARE(portal.requests().size(), 4);
        // The third request is the first of the last attempts. It still needs the token of the
        // account that is signing out.
        QCOMPARE(portal.requests().at(2).header("Authorization"), QByteArray("Bearer tok-1"));
        // And never again.
        user.client.retryPendingSaves();
        QTest::qWait(300);
        // In the 503 row this also shows that a failed last attempt is not put back for later.
        QCOMPARE(portal.requests().size(), 4);
    }

    void outboxFilesAreForThisUserOnly()
    {
        QTemporaryDir outboxDir;
        // The directory does not exist yet; the outbox has to create it for the file to be found
        // below.
        SessionOutbox outbox(outboxDir.filePath("outbox"));
        QVERIFY(outbox.add({ SessionOutbox::newId(), "PATCH", QUrl("https://portal.example/api/sessions/1"),
            R"({"transcript":"private"})", "live", SessionOutbox::accountOf("tok"),
            QDateTime::currentDateTime() }));
        const QFileInfoList files = QDir(outboxDir.filePath("outbox")).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The mask keeps only the read bits for group and others, and 0 means that neither is set.
        // The files hold transcripts, which other users of the machine must not read.
        QCOMPARE(files.first().permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
};

QTEST_GUILESS_MAIN(SessionOutboxTest)
#include "tst_sessionoutbox.moc"
