// The realtime socket of the real lumivale-server process: the WebSocket
// upgrade on the HTTP port, sessions looked up in SQLite or PostgreSQL, and
// the token kept out of the server's log.

#include "server/auth/TokenService.h"
#include "server/store/Database.h"
#include "server/store/SchemaMigrator.h"
#include "server/store/SessionRepository.h"
#include "server/store/UserRepository.h"
#include "tests/server_realtime/RealtimeTestClient.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

using namespace lumivale;
using namespace lumivale::server;

namespace {

const QByteArray kSecret = QUuid::createUuid().toByteArray(QUuid::Id128).repeated(2);

const QByteArray kFixture = R"({
  "language_model": { "rules": [
    { "match": "why", "system": "Globex", "answer": "Because Globex ships every day." }
  ] }
})";

} // namespace

class TestRealtimeServerProcess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QByteArray m_log;
    quint16 m_port = 0;
    QString m_userId;
    QString m_openSession, m_completedSession;

    QUrl socketUrl(const QString &token, const QString &session, const QString &deviceName = {}) const
    {
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), token);
        query.addQueryItem(QStringLiteral("session_id"), session);
        if (!deviceName.isEmpty())
            query.addQueryItem(
                QStringLiteral("device_name"), QString::fromLatin1(QUrl::toPercentEncoding(deviceName)));
        url.setQuery(query);
        return url;
    }

    // A user and two sessions written straight into the database the server will use.
    void seed(const QString &database)
    {
        Database db;
        QVERIFY2(db.open(database).ok(), qPrintable(database));
        QVERIFY(SchemaMigrator(db).migrate(serverSchema()).ok());
        const auto user = UserRepository(db).create(
            QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("@example.com"),
            QStringLiteral("hash"));
        QVERIFY2(user.ok(), qPrintable(user.error()));
        m_userId = user.value().id;
        SessionRepository sessions(db);
        SessionDraft draft;
        draft.companyName = QStringLiteral("Globex");
        draft.role = QStringLiteral("SRE");
        m_openSession = sessions.create(m_userId, draft).value();
        m_completedSession = sessions.create(m_userId, draft).value();
        QVERIFY(sessions.complete(m_userId, m_completedSession, {}).ok());
        db.close();
    }

    void startServer(const QString &database)
    {
        QFile fixture(m_dir.filePath(QStringLiteral("fixture.json")));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(kFixture);
        fixture.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMIVALE_JWT_SECRET"), QString::fromLatin1(kSecret));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_server, &QProcess::readyRead, this, [this] { m_log += m_server.readAll(); });
        m_server.start(QStringLiteral(LUMIVALE_SERVER_BINARY),
            { QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QStringLiteral("0"), QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("data")),
                QStringLiteral("--database"), database, QStringLiteral("--scripted-fixture"),
                fixture.fileName() });
        static const QRegularExpression listening(QStringLiteral("Listening on http://127.0.0.1:(\\d+)"));
        QVERIFY2(
            QTest::qWaitFor([this] { return listening.match(QString::fromUtf8(m_log)).hasMatch(); }, 10000),
            m_log.constData());
        m_port = listening.match(QString::fromUtf8(m_log)).captured(1).toUShort();
    }

    void stopServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
        m_log += m_server.readAll();
        m_server.disconnect(this);
    }

private slots:
    void sessionIsServedAndRefusedThroughTheServer_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("SQLite") << QString();
        QTest::newRow("PostgreSQL") << qEnvironmentVariable("LUMIVALE_TEST_PG_URL");
    }

    void sessionIsServedAndRefusedThroughTheServer()
    {
        QFETCH(QString, database);
        if (QByteArray(QTest::currentDataTag()) == "PostgreSQL" && database.isEmpty())
            QSKIP("LUMIVALE_TEST_PG_URL is not set: run inside scripts/with-test-env.sh");
        if (database.isEmpty())
            database = m_dir.filePath(QStringLiteral("server.db"));
        m_log.clear();
        seed(database);
        startServer(database);
        const QString token = TokenService(kSecret).issue(m_userId, QStringLiteral("someone@example.com"));

        // A device name with a line break must not pose as a line of the server's own.
        RealtimeTestClient served(
            socketUrl(token, m_openSession, QStringLiteral("Laptop\n[Lumivale Server] forged")));
        QVERIFY(served.waitConnected());
        served.send(lumivale::protocol::AskQuestion { QStringLiteral("Why do you want this job?"), {} });
        QVERIFY(served.waitFor(QStringLiteral("llm_end")));
        QCOMPARE(served.answer(), QStringLiteral("Because Globex ships every day."));

        RealtimeTestClient completed(socketUrl(token, m_completedSession));
        QVERIFY(completed.waitClosed());
        QCOMPARE(int(completed.socket.closeCode()), 4002);

        RealtimeTestClient forged(
            socketUrl(TokenService(QByteArray(32, 'x')).issue(m_userId, {}), m_openSession));
        QVERIFY(forged.waitClosed());
        QCOMPARE(int(forged.socket.closeCode()), 4001);

        served.socket.close();
        QVERIFY(served.waitClosed());
        stopServer();
        QVERIFY2(m_log.contains("Realtime connection opened"), m_log.constData());
        QVERIFY2(!m_log.contains("\n[Lumivale Server] forged"), m_log.constData());
        QVERIFY2(!m_log.contains(token.toUtf8()), "the bearer token appeared in the server's log");
        QVERIFY(!m_log.contains(kSecret));
    }
};

QTEST_GUILESS_MAIN(TestRealtimeServerProcess)
#include "tst_realtimeserverprocess.moc"
