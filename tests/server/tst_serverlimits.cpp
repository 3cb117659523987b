// The real lumivale-server on loopback, attacked the way a hostile network
// would: bodies and heads over the limits, clients that trickle bytes or go
// quiet, and crowds of slow connections under a small descriptor limit. The
// limits are set small so that each attack stays cheap.

#include "tests/support/LumivaleServerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

#include <memory>
#include <vector>

using namespace lumivale::test;

namespace {

// The process's peak resident memory, from the kernel.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// User and system CPU time the process has used so far.
qint64 cpuMilliseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold spaces) start at ") ".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// A raw connection that says exactly what a test writes.
class RawClient {
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(5000);
    }
    QTcpSocket &socket() { return m_socket; }
    QByteArray received()
    {
        m_received += m_socket.readAll();
        return m_received;
    }
    // The status code of the first answer, 0 until its status line is in.
    int status()
    {
        const QByteArray text = received();
        if (!text.startsWith("HTTP/1.1 ") || text.size() < 12)
            return 0;
        return text.mid(9, 3).toInt();
    }
    bool isClosed() { return m_socket.state() == QAbstractSocket::UnconnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace

class ServerLimitsTest : public QObject {
    Q_OBJECT

private:
    ServerProcess m_server;
    HttpClient m_http;

    // Milliseconds /health takes to answer; -1 when it does not answer.
    qint64 healthLatency(ServerProcess &server)
    {
        QElapsedTimer timer;
        timer.start();
        const HttpResponse health = m_http.send("GET", server.url("/health"), {}, {}, 20000);
        return health.status == 200 ? timer.elapsed() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start({ {}, {}, {},
                     { "--max-head-bytes", "4096", "--max-body-bytes", "65536", "--max-upload-bytes",
                         "262144", "--header-timeout-ms", "1500", "--body-timeout-ms", "2000",
                         "--idle-timeout-ms", "1500", "--max-connections-per-address", "1000" } }),
            qPrintable(m_server.why()));
    }

    void requestsOverALimitAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("expected");
        const QByteArray post
            = "POST /api/sessions HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n";
        QTest::newRow("body over the limit") << post + "Content-Length: 65537\r\n\r\n" << 413;
        QTest::newRow("upload over its limit")
            << QByteArray("POST /api/resumes HTTP/1.1\r\nHost: a\r\nContent-Length: 262145\r\n\r\n") << 413;
        QTest::newRow("huge body, no token") << post + "Content-Length: 268435456\r\n\r\n" << 413;
        QTest::newRow("head over the limit")
            << "GET /health HTTP/1.1\r\nHost: a\r\nX-Pad: " + QByteArray(5000, 'p') + "\r\n\r\n"
            << 431;
        QTest::newRow("another transfer coding") << post + "Transfer-Encoding: gzip\r\n\r\n" << 501;
        QTest::newRow("length and chunks") << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           << 400;
        QTest::newRow("two lengths") << post + "Content-Length: 2, 2\r\n\r\n" << 400;
        QTest::newRow("negative length") << post + "Content-Length: -1\r\n\r\n" << 400;
        QTest::newRow("space before colon") << QByteArray("GET /health HTTP/1.1\r\nHost : a\r\n\r\n") << 400;
        QTest::newRow("absolute target")
            << QByteArray("GET http://a/health HTTP/1.1\r\nHost: a\r\n\r\n") << 400;
        QTest::newRow("data behind an upgrade request") << QByteArray(
            "GET /ws HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\nearly")
                                                        << 400;
    }

    // Refused on the head alone: the client never sends its body, and the
    // answer still comes, then the connection closes.
    void requestsOverALimitAreRefusedUnread()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, expected);
        RawClient client;
        QVERIFY(client.open(m_server.port()));
        client.socket().write(head);
        QTRY_VERIFY_WITH_TIMEOUT(client.status() != 0, 10000);
        QCOMPARE(client.status(), expected);
        QVERIFY(client.received().contains("Connection: close"));
        QTRY_VERIFY_WITH_TIMEOUT(client.isClosed(), 10000);
    }

    // Within the upload limit a larger body is read whole (and then refused
    // for want of a token), while the same size elsewhere is too large.
    void uploadsHaveTheirOwnLimit()
    {
        const QByteArray body(200000, 'x');
        const QList<QPair<QByteArray, QByteArray>> json = { { "Content-Type", "application/json" } };
        QCOMPARE(m_http.send("POST", m_server.url("/api/resumes"), body, json).status, 401);
        QCOMPARE(m_http.send("POST", m_server.url("/api/sessions"), body, json).status, 413);
    }

    // Four clients stream bodies announced as 256 MiB: the server neither
    // buffers them nor stops answering others meanwhile.
    void largeBodiesCostNeitherMemoryNorTime()
    {
        const qint64 peakBefore = peakResidentKiB(m_server.pid());
        QVERIFY(peakBefore > 0);
        const QByteArray chunk(1 << 20, 'x');
        constexpr qint64 kSendAtMost = 48ll << 20;
        std::vector<std::unique_ptr<RawClient>> attackers;
        std::vector<qint64> sent(4, 0);
        for (int i = 0; i < 4; ++i) {
            auto client = std::make_unique<RawClient>();
            QVERIFY(client->open(m_server.port()));
            QTcpSocket *socket = &client->socket();
            qint64 *total = &sent[i];
            const auto feed = [socket, total, &chunk] {
                while (socket->state() == QAbstractSocket::ConnectedState
                    && socket->bytesToWrite() < (2 << 20) && *total < kSendAtMost) {
                    socket->write(chunk);
                    *total += chunk.size();
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed);
            socket->write("POST /api/sessions HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                          "Content-Length: 268435456\r\n\r\n");
            feed();
            attackers.push_back(std::move(client));
        }
        qint64 slowest = 0;
        for (int i = 0; i < 8; ++i) {
            const qint64 latency = healthLatency(m_server);
            QVERIFY2(latency >= 0, "/health did not answer during the attack");
            slowest = qMax(slowest, latency);
        }
        for (const auto &client : attackers)
            QTRY_COMPARE_WITH_TIMEOUT(client->status(), 413, 10000);
        const qint64 grownKiB = peakResidentKiB(m_server.pid()) - peakBefore;
        qInfo() << "peak RSS grew by" << grownKiB << "KiB; slowest /health" << slowest << "ms";
        QVERIFY2(grownKiB < 64 * 1024, qPrintable(QString::number(grownKiB)));
        QVERIFY2(slowest < 3000, qPrintable(QString::number(slowest)));
    }

    void slowClientsAreCutOff_data()
    {
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("trickle");
        QTest::newRow("head sent a byte at a time")
            << QByteArray("GET /health HTTP/1.1\r\nX-Slow: ") << QByteArray("a");
        QTest::newRow("body sent a byte at a time")
            << QByteArray("POST /api/sessions HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n")
            << QByteArray("x");
        QTest::newRow("chunks that never end")
            << QByteArray("POST /api/sessions HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n")
            << QByteArray("1\r\nx\r\n");
        QTest::newRow("connection left idle after an answer")
            << QByteArray("GET /health HTTP/1.1\r\nHost: a\r\n\r\n") << QByteArray();
        QTest::newRow("connection that never speaks") << QByteArray() << QByteArray();
    }

    // The client keeps sending (slowly) and is closed anyway, once the
    // head, body or idle time runs out.
    void slowClientsAreCutOff()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, trickle);
        RawClient client;
        QVERIFY(client.open(m_server.port()));
        client.socket().write(opening);
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, &client.socket(), [&] {
            if (!trickle.isEmpty() && !client.isClosed())
                client.socket().write(trickle);
        });
        drip.start(200);
        QTRY_VERIFY_WITH_TIMEOUT(client.isClosed(), 15000);
    }

    // The database, its journal files and the signing key the server made
    // are its owner's only; a data directory open to others is reported.
    void filesAreTheOwnersOnly()
    {
        QCOMPARE(m_http.send("GET", m_server.url("/health")).status, 200);
        const QFileInfoList files = QDir(m_server.dataDir()).entryInfoList(QDir::Files | QDir::Hidden);
        QVERIFY(files.size() >= 2);
        for (const QFileInfo &file : files) {
            QVERIFY2((file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) == 0,
                qPrintable(file.fileName()));
        }

        ServerProcess open;
        QFile::setPermissions(open.dataDir(), QFileDevice::Permissions(0x7755));
        QVERIFY2(open.start(), qPrintable(open.why()));
        QVERIFY(open.output().contains("Other local users can reach"));
    }

    // 300 connections trickling their heads, against a server limited to
    // 256 descriptors: it keeps answering, and does not spin.
    void answersUnderACrowdOfSlowConnections()
    {
        ServerProcess crowded;
        crowded.setDescriptorLimit(256);
        QVERIFY2(crowded.start({ {}, {}, {}, { "--max-connections-per-address", "1000" } }),
            qPrintable(crowded.why()));

        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 300; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QStringLiteral("127.0.0.1"), crowded.port());
            socket->write("GET /health HTTP/1.1\r\nX-Slow: ");
            crowd.push_back(std::move(socket));
        }
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, &drip, [&crowd] {
            for (const auto &socket : crowd) {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("a");
            }
        });
        drip.start(2000);
        QTest::qWait(3000);

        const qint64 cpuBefore = cpuMilliseconds(crowded.pid());
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < 3; ++i) {
            const qint64 latency = healthLatency(crowded);
            QVERIFY2(latency >= 0, "/health did not answer");
            QTest::qWait(1000);
        }
        const qint64 cpuUsed = cpuMilliseconds(crowded.pid()) - cpuBefore;
        qInfo() << "server CPU" << cpuUsed << "ms in" << wall.elapsed() << "ms";
        QVERIFY2(cpuUsed < wall.elapsed() / 2, qPrintable(QString::number(cpuUsed)));
        QVERIFY(crowded.output().contains("descriptor limit"));
        QCOMPARE(crowded.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(ServerLimitsTest)
#include "tst_serverlimits.moc"
