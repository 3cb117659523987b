// The realtime socket of the real lumivale-server process: the WebSocket
// upgrade on the HTTP port, sessions looked up in SQLite or PostgreSQL, and
// the token kept out of the server's log, and the bounds one account's
// sockets are held to.

#include "server/auth/TokenService.h"
#include "server/store/Database.h"
#include "server/store/SchemaMigrator.h"
#include "server/store/SessionRepository.h"
#include "server/store/UserRepository.h"
#include "tests/server_realtime/RealtimeTestClient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace lumivale;
using namespace lumivale::server;

namespace {

// The tests run the server binary as a child process and talk to it over loopback, so replies,
// close codes and log output are those of a separate process. Each test clears m_log, has seed()
// fill and close a database, and only then lets startServer() launch the server on it and read the
// port from the log. Tokens are signed here with kSecret, which the child gets through its
// environment. RealtimeTestClient plays the well-behaved clients, while StalledClient works on a
// bare socket for the one case where nobody may read. stopServer() collects the last output, so
// checks on the whole log come after it.
const QByteArray kSecret = QUuid::createUuid().toByteArray(QUuid::Id128).repeated(2);

// In this raw string the \n stays a backslash and an n, which JSON then reads as a line break, so
// the image answer has two lines. The capture test expects only the second one as the spoken
// answer.
const QByteArray kFixture = R"({
  "language_model": { "rules": [
    { "match": "why", "system": "Globex", "answer": "Because Globex ships every day." },
    { "match": "coding problem", "image": true, "answer": "PROBLEM: Reverse a linked list.\nWalk the list once." }
  ] }
})";

// A realtime client that asks and then stops reading. It speaks the protocol
// over a plain socket with a small receive buffer, so that nothing reads on
// its behalf and the service's replies back up quickly.
class StalledClient {
public:
    // The descriptor starts at -1, so a client that was never opened closes nothing.
    ~StalledClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(quint16 port, const QByteArray &target)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connect(), because TCP settles its window scaling during the connection
        // handshake.
        const int receiveBuffer = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        // A read that gets nothing for 30 seconds fails instead of hanging the test: open() then
        // returns false and closeCode() returns 0.
        const timeval readTimeout { 30, 0 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return false;
        if (!write("GET " + target
                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"))
            return false;
        // A client sends nothing more until the handshake's answer is in.
        qsizetype headEnd = -1;
        // The response head can arrive in several pieces, so reading goes on until the blank line
        // that ends it has been seen.
        while ((headEnd = m_received.indexOf("\r\n\r\n")) < 0) {
            if (!receive())
                return false;
        }
        const bool upgraded = m_received.startsWith("HTTP/1.1 101");
        // Only the head and its four closing bytes are dropped. Frames that came in the same read
        // stay in m_received for closeCode().
        m_received.remove(0, headEnd + 4);
        return upgraded;
    }

    // One short masked text frame, as a client must send it.
    bool sendText(const QByteArray &text)
    {
        // Seven bits hold the length here, and the values 126 and 127 announce a longer length
        // field that this method doesn't write.
        Q_ASSERT(text.size() < 126);
        QByteArray frame;
        // The final-fragment bit together with opcode 1, text: the whole message is in this one
        // frame.
        frame.append(char(0x81));
        // The high bit says that a mask follows. The 38 bytes of the flood question give 0x80 |
        // 0x26 = 0xa6.
        frame.append(char(0x80 | text.size()));
        const QByteArray mask = "\x11\x22\x33\x44";
        frame.append(mask);
        // The four mask bytes repeat over the payload, so an opening brace, 0x7b, goes out as 0x7b
        // ^ 0x11 = 0x6a.
        for (qsizetype i = 0; i < text.size(); ++i)
            frame.append(char(text[i] ^ mask[i % 4]));
        return write(frame);
    }

    // Reads on from where it stopped until the service's close frame: its
    // code, or 0 when the connection ended without one.
    int closeCode()
    {
        // The index steps over whole frames in the buffer; a frame that is still incomplete stays
        // where it is until receive() has added more.
        for (qsizetype at = 0;;) {
            while (m_received.size() - at >= 2) {
                const int opcode = m_received[at] & 0x0f;
                // Frames from a server carry no mask, so the payload begins right after the length
                // field.
                qsizetype length = m_received[at + 1] & 0x7f;
                qsizetype header = 2;
                // 126 means that the length is in the next two bytes, 127 in the next eight,
                // highest byte first: 0x01 0x00 reads as 256.
                if (length >= 126) {
                    header += length == 126 ? 2 : 8;
                    if (m_received.size() - at < header)
                        break;
                    length = 0;
                    for (qsizetype i = 2; i < header; ++i)
                        length = (length << 8) | quint8(m_received[at + i]);
                }
                // Leaves only the inner loop, with the index still on this frame, so its header is
                // parsed again once more bytes are in.
                if (m_received.size() - at < header + length)
                    break;
                // The code is the first two payload bytes, highest first: 0x0f 0xa5 is 4005. A
                // close frame without a payload has no code and yields 0.
                if (opcode == 0x8)
                    return length >= 2
                        ? quint8(m_received[at + header]) << 8 | quint8(m_received[at + header + 1])
                        : 0;
                at += header + length;
            }
            // Frames already stepped over are discarded, which moves the unfinished one to the
            // front; the index has to go back to 0 with it.
            m_received.remove(0, at);
            at = 0;
            if (!receive())
                return 0;
        }
    }

private:
    // A send that takes only part of the bytes counts as a failure, as nothing here resends the
    // rest.
    bool write(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    }

    bool receive()
    {
        char chunk[65536];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        // Zero is the peer's orderly end and a negative value an error or the read timeout;
        // callers treat them alike.
        if (got <= 0)
            return false;
        m_received.append(chunk, got);
        return true;
    }

    int m_fd = -1;
    QByteArray m_received;
};

} // namespace

// Qt Test runs all slots and data rows on one object, so these members outlast a test. The
// directory is shared as well, which is why each SQLite database has a file name of its own.
class TestRealtimeServerProcess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    // Output of the server, both channels in one. It must be emptied before each start, or
    // startServer() would find the previous server's port in it.
    QByteArray m_log;
    quint16 m_port = 0;
    QString m_userId;
    // Replaced by each seed(); both belong to m_userId and differ only in that the second has been
    // completed.
    QString m_openSession, m_completedSession;

    // The device name is percent-encoded before it enters the query, so a line break travels as
    // %0A and a space as %20. An empty name leaves the parameter out altogether.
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
        // The random address keeps users apart when several runs seed the same database. The
        // password hash can be a dummy, because the tests sign their own tokens and never log in.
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
        // Closed here so that the test's own connection is gone before the server opens the
        // database.
        db.close();
    }

    // Port 0 lets the system pick a free port, so the server's log is the only place to learn it.
    // The fixture is written and closed before the process starts, and extra arguments go after
    // the common ones.
    void startServer(const QString &database, const QStringList &extraArguments = {},
        const QByteArray &fixtureText = kFixture)
    {
        QFile fixture(m_dir.filePath(QStringLiteral("fixture.json")));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(fixtureText);
        fixture.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The server has to hold the same secret as the tests' TokenService, or their tokens would
        // be refused like the forged one.
        env.insert(QStringLiteral("LUMIVALE_JWT_SECRET"), QString::fromLatin1(kSecret));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_server, &QProcess::readyRead, this, [this] { m_log += m_server.readAll(); });
        const QStringList arguments { QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
            m_dir.filePath(QStringLiteral("data")), QStringLiteral("--database"), database,
            QStringLiteral("--scripted-fixture"), fixture.fileName() };
        m_server.start(QStringLiteral(LUMIVALE_SERVER_BINARY), arguments + extraArguments);
        static const QRegularExpression listening(QStringLiteral("Listening on http://127.0.0.1:(\\d+)"));
        // Waiting this way keeps the event loop running, which is what lets readyRead fill m_log.
        // After 10 seconds the test fails and prints what the server did say.
        QVERIFY2(
            QTest::qWaitFor([this] { return listening.match(QString::fromUtf8(m_log)).hasMatch(); }, 10000),
            m_log.constData());
        m_port = listening.match(QString::fromUtf8(m_log)).captured(1).toUShort();
    }

    // Asks the process to end, gives it up to 5 seconds and reads what is left in the pipe. The
    // disconnect removes the readyRead handler, since each startServer() connects a new one.
    void stopServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
        m_log += m_server.readAll();
        m_server.disconnect(this);
    }

private slots:
    // A test that failed half-way leaves its server running; the next starts its own.
    void cleanup()
    {
        if (m_server.state() != QProcess::NotRunning)
            stopServer();
    }

    void sessionIsServedAndRefusedThroughTheServer_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("SQLite") << QString();
        // An empty value means two things: for SQLite a file in the temporary directory, for
        // PostgreSQL that the row is skipped. The test therefore looks at the row's name first.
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

        // The token is good and the user owns the session, so only its completed state can bring
        // the 4002.
        RealtimeTestClient completed(socketUrl(token, m_completedSession));
        QVERIFY(completed.waitClosed());
        QCOMPARE(int(completed.socket.closeCode()), 4002);

        // Same user and same open session as the served client, but signed with another key: the
        // signature alone leads to 4001.
        RealtimeTestClient forged(
            socketUrl(TokenService(QByteArray(32, 'x')).issue(m_userId, {}), m_openSession));
        QVERIFY(forged.waitClosed());
        QCOMPARE(int(forged.socket.closeCode()), 4001);

        served.socket.close();
        QVERIFY(served.waitClosed());
        stopServer();
        QVERIFY2(m_log.contains("Realtime connection opened"), m_log.constData());
        // The line break is part of the search, as the name may well be logged so long as it
        // doesn't begin a line.
        QVERIFY2(!m_log.contains("\n[Lumivale Server] forged"), m_log.constData());
        QVERIFY2(!m_log.contains(token.toUtf8()), "the bearer token appeared in the server's log");
        QVERIFY(!m_log.contains(kSecret));
    }

    // A capture of a whole desktop is one frame larger than the HTTP side's
    // read-ahead; the socket must still read it whole once upgraded.
    void aDesktopCaptureIsReadThroughTheServer()
    {
        m_log.clear();
        const QString database = m_dir.filePath(QStringLiteral("capture.db"));
        seed(database);
        startServer(database);
        const QString token = TokenService(kSecret).issue(m_userId, {});
        RealtimeTestClient client(socketUrl(token, m_openSession));
        QVERIFY(client.waitConnected());
        // The four bytes that open a JPEG and 307,200 bytes of filler, which Base64 turns into
        // 409,608 characters in one message.
        const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(300 * 1024, 'j');
        client.send(
            lumivale::protocol::ReadScreen { QString::fromLatin1(jpeg.toBase64()), QStringLiteral("Go") });
        QVERIFY(client.waitFor(QStringLiteral("llm_end"), 1, 15000));
        QCOMPARE(client.answer(), QStringLiteral("Walk the list once."));
        stopServer();
    }

    // The configured bound on one account's sockets: one more closes the
    // oldest with 4004, and the others keep being served.
    void oneAccountHoldsTheConfiguredNumberOfSockets()
    {
        m_log.clear();
        const QString database = m_dir.filePath(QStringLiteral("sockets.db"));
        seed(database);
        startServer(database, { QStringLiteral("--max-realtime-sockets-per-user"), QStringLiteral("2") });
        const QString token = TokenService(kSecret).issue(m_userId, {});
        // Each client is connected before the next one is created, which settles who is the
        // oldest.
        RealtimeTestClient oldest(socketUrl(token, m_openSession));
        QVERIFY(oldest.waitConnected());
        RealtimeTestClient second(socketUrl(token, m_openSession));
        QVERIFY(second.waitConnected());
        RealtimeTestClient newest(socketUrl(token, m_openSession));
        QVERIFY(newest.waitConnected());

        QVERIFY(oldest.waitClosed());
        QCOMPARE(int(oldest.socket.closeCode()), 4004);
        // Looked at only after the oldest has closed, so it shows that the bound of 2 cost one
        // socket and no more.
        QCOMPARE(second.socket.state(), QAbstractSocket::ConnectedState);
        newest.send(lumivale::protocol::AskQuestion { QStringLiteral("Why Globex?"), {} });
        QVERIFY(newest.waitFor(QStringLiteral("llm_end"), 1, 15000));
        QCOMPARE(newest.answer(), QStringLiteral("Because Globex ships every day."));
        stopServer();
    }

    // A client that stops reading while a long answer streams is closed with
    // 4005 once its unsent replies pass the bound, instead of the server
    // queueing the whole answer for it.
    void aClientThatStopsReadingIsClosed()
    {
        m_log.clear();
        const QString database = m_dir.filePath(QStringLiteral("stalled.db"));
        seed(database);
        // 16 MiB of answer, far beyond what the kernel buffers on both sides hold.
        const QString word = QString(8191, u'w') + u' ';
        // Each word is 8,192 characters with its space, and 2,048 of them make 16,777,216.
        const QJsonObject rule { { QStringLiteral("match"), QStringLiteral("flood") },
            { QStringLiteral("answer"), word.repeated(2048) } };
        const QJsonObject fixture { { QStringLiteral("language_model"),
            QJsonObject { { QStringLiteral("rules"), QJsonArray { rule } } } } };
        // The bound is 64 KiB, a 256th of the answer, so the queue passes it long before the
        // answer ends.
        startServer(database, { QStringLiteral("--max-realtime-send-queue-bytes"), QStringLiteral("65536") },
            QJsonDocument(fixture).toJson(QJsonDocument::Compact));
        const QString token = TokenService(kSecret).issue(m_userId, {});

        StalledClient stalled;
        // Without scheme and authority the URL is just the path and query, the form an HTTP
        // request line takes.
        QVERIFY(stalled.open(
            m_port, socketUrl(token, m_openSession).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)));
        QVERIFY(stalled.sendText(R"({"type":"ask_question","text":"flood"})"));
        // The log is awaited before anything is read. Calling closeCode() earlier would drain the
        // socket, and the client would no longer be stalled.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_log.contains("the client stopped reading"), m_log.right(2000).constData(), 30000);
        // Reads through the part of the answer that was already on its way until it meets the
        // close frame behind it.
        QCOMPARE(stalled.closeCode(), 4005);

        // The server goes on serving others.
        RealtimeTestClient other(socketUrl(token, m_openSession));
        QVERIFY(other.waitConnected());
        stopServer();
    }
};

QTEST_GUILESS_MAIN(TestRealtimeServerProcess)
#include "tst_realtimeserverprocess.moc"
