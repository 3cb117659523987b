#include "client/api/ApiClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingHttpServer.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumivale;

namespace {

int countRequests(const RecordingHttpServer &server, const QByteArray &method, const QByteArray &target)
{
    int count = 0;
    for (const RecordingHttpServer::Request &request : server.requests())
        count += request.method == method && request.target == target;
    return count;
}

} // namespace

class SessionOutboxTest : public QObject {
    Q_OBJECT

private slots:
    void portalDownAtSessionEndLosesNothing()
    {
        QTemporaryDir outboxDir;
        const quint16 port = RecordingHttpServer::unusedPort();
        const QUrl portal = RecordingHttpServer::urlFor(port);
        QNetworkAccessManager network;
        ApiClient client({ portal, QUrl(), portal, QUrl() }, &network, SessionOutbox(outboxDir.path()),
            [] { return QStringLiteral("tok-stored"); });

        LogCapture log;
        client.completeLiveSession("s1", "tok-1", 90000, "10:00 You: hello", {});
        QTRY_VERIFY(log.mentions(QStringLiteral("[InterviewHUD] Web session save error:")));
        QTRY_VERIFY(log.mentions(QStringLiteral("[InterviewHUD] AI notes generation trigger error:")));
        QCOMPARE(SessionOutbox(outboxDir.path()).entries().size(), 2);
        for (const QFileInfo &file : QDir(outboxDir.path()).entryInfoList(QDir::Files)) {
            QFile entry(file.filePath());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY2(!entry.readAll().contains("tok-1"), "the outbox keeps the transcript, never the token");
        }

        // The portal comes back; the next request that reaches it carries the saves along.
        RecordingHttpServer server(port);
        QVERIFY(server.isListening());
        server.respondWith(200, R"({"sessions":[]})");
        QSignalSpy delivered(&client, &ApiClient::pendingSaveDelivered);
        client.fetchSessions("tok-1");
        QTRY_COMPARE(delivered.size(), 2);

        QCOMPARE(countRequests(server, "PATCH", "/api/sessions/s1"), 1);
        QCOMPARE(countRequests(server, "POST", "/api/sessions/s1/ai"), 1);
        for (const RecordingHttpServer::Request &request : server.requests()) {
            if (request.method == "PATCH")
                QVERIFY(request.body.startsWith(R"({"status":"completed","duration_seconds":90,)"
                                                R"("transcript":"10:00 You: hello")"));
            if (request.method != "GET")
                QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-stored"));
        }
        QVERIFY(SessionOutbox(outboxDir.path()).entries().isEmpty());
    }

    void processKilledBeforeTheAnswerSendsEachSaveOnceAfterRestart()
    {
        QTemporaryDir outboxDir;
        RecordingHttpServer server;
        server.respondWith([](const RecordingHttpServer::Request &) {
            return RecordingHttpServer::Response { 200, "{}", true };
        });

        QProcess first;
        first.start(
            QStringLiteral(CLIENT_TEST_HELPER), { "end-session", outboxDir.path(), server.url().toString() });
        QVERIFY(first.waitForStarted());
        QTRY_COMPARE(server.requests().size(), 2);
        first.kill(); // SIGKILL: no chance to tidy up
        QVERIFY(first.waitForFinished());

        QStringList firstKeys;
        for (const RecordingHttpServer::Request &request : server.requests())
            firstKeys.append(QString::fromLatin1(request.header("Idempotency-Key")));
        server.clear();
        server.respondWith(200, "{}");

        QProcess restarted;
        QSignalSpy finished(&restarted, &QProcess::finished); // our server must keep serving meanwhile
        restarted.start(QStringLiteral(CLIENT_TEST_HELPER),
            { "retry", outboxDir.path(), server.url().toString(), "tok-restart" });
        QVERIFY(finished.wait(30000));
        QCOMPARE(restarted.exitCode(), 0);

        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(countRequests(server, "PATCH", "/api/sessions/s-42"), 1);
        QCOMPARE(countRequests(server, "POST", "/api/sessions/s-42/ai"), 1);
        QStringList retriedKeys;
        for (const RecordingHttpServer::Request &request : server.requests()) {
            retriedKeys.append(QString::fromLatin1(request.header("Idempotency-Key")));
            QVERIFY(request.body.contains(request.header("Idempotency-Key")));
        }
        firstKeys.sort();
        retriedKeys.sort();
        QCOMPARE(retriedKeys, firstKeys); // the portal can tell it already has these
        QVERIFY(QDir(outboxDir.path()).entryList(QDir::Files).isEmpty());
    }

    void outboxFilesAreForThisUserOnly()
    {
        QTemporaryDir outboxDir;
        SessionOutbox outbox(outboxDir.filePath("outbox"));
        QVERIFY(outbox.add({ SessionOutbox::newId(), "PATCH", QUrl("https://portal.example/api/sessions/1"),
            R"({"transcript":"private"})", "live" }));
        const QFileInfoList files = QDir(outboxDir.filePath("outbox")).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
};

QTEST_GUILESS_MAIN(SessionOutboxTest)
#include "tst_sessionoutbox.moc"
