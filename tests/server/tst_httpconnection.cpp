// The server's HTTP connections on a real loopback socket, with an echo
// route: however a client's bytes are cut into writes, each request within
// its limit is read whole and answered once, in order.

#include "server/http/HttpServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

using namespace lumivale::server;

namespace {

// The tests run an HTTP server inside the test process and compare its answers byte for byte over
// plain loopback sockets. initTestCase sets the limits, registers the echo route and keeps the
// port, and the tests after it open their own connections to that port. makeRequest frames a
// random body and works out the expected answer before anything is sent; RawClient then writes the
// bytes in pieces and gathers complete answers while the event loop is polled. This constant is
// both the limit given to the server and the bound for the random sizes.
constexpr qint64 kBodyLimit = 256 * 1024;

// What the echo route answers: the request's sequence number, its body's
// size and a digest of it.
QByteArray echoOf(const QByteArray &sequence, const QByteArray &body)
{
    // With sequence "7" and body "hello" the answer starts with "7 5 " and goes on with 64 hex
    // digits. The number exposes answers out of order, the size a lost or extra byte, and the
    // digest a changed one, without sending a large body back.
    return sequence + ' ' + QByteArray::number(body.size()) + ' '
        + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

struct Response {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// A client that writes exactly the pieces a test gives it, letting the
// server read after each, and collects the answers that come back.
class RawClient {
public:
    // Blocks for up to five seconds and returns false if the connection is not up by then.
    bool open(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(5000);
    }

    // Cuts are offsets into bytes, in any order. For 50 bytes and cuts 40, 10, 10 the pieces are 0
    // to 10, 10 to 40 and 40 to 50.
    void writeInPieces(const QByteArray &bytes, QList<qsizetype> cuts)
    {
        std::sort(cuts.begin(), cuts.end());
        qsizetype from = 0;
        // Added after the sort as the closing cut, so the tail is sent, and an empty list sends
        // everything in one write.
        cuts.append(bytes.size());
        for (qsizetype cut : std::as_const(cuts)) {
            // Skips a cut at 0 and a repeated cut, which would otherwise give an empty piece.
            if (cut <= from)
                continue;
            m_socket.write(bytes.mid(from, cut - from));
            // Without the flush, Qt could gather several pieces in its own buffer and send them as
            // one.
            m_socket.flush();
            // The server reads what has arrived before the next piece comes.
            QCoreApplication::processEvents();
            from = cut;
        }
    }

    // Returns the answers collected since the connection opened, not just the new ones, so it can
    // be polled again and again. An answer that is still incomplete stays in m_unparsed for the
    // next call.
    QList<Response> responses()
    {
        m_unparsed += m_socket.readAll();
        for (;;) {
            const qsizetype headEnd = m_unparsed.indexOf("\r\n\r\n");
            if (headEnd < 0)
                break;
            const QByteArray head = m_unparsed.left(headEnd + 4);
            const qsizetype at = head.toLower().indexOf("content-length:");
            // The name "content-length:" is 15 characters long, so the value runs from at + 15 to
            // the line's CR; for "Content-Length: 70" that is " 70", trimmed to 70. The head was
            // cut after its blank line, so a CR is there to find. No such header counts as an
            // empty body.
            const qsizetype length
                = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (m_unparsed.size() < headEnd + 4 + length)
                break;
            // "HTTP/1.1 " takes 9 characters, so the three digits of the status start at offset 9.
            m_responses.append({ head.mid(9, 3).toInt(), head, m_unparsed.mid(headEnd + 4, length) });
            // Takes off exactly one answer, so that the bytes of a second, pipelined one are
            // parsed on the next pass.
            m_unparsed.remove(0, headEnd + 4 + length);
        }
        return m_responses;
    }

    bool isClosed() { return m_socket.state() == QAbstractSocket::UnconnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_unparsed;
    QList<Response> m_responses;
};

// The bytes cover the whole range from 0 to 255, so a body may hold NUL, CR or LF, and a server
// that looked for line ends inside a body would be caught.
QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The body in chunks of random sizes, with an extension or a trailer now and then.
QByteArray chunked(QRandomGenerator &random, const QByteArray &body)
{
    QByteArray framed;
    qsizetype at = 0;
    while (at < body.size()) {
        // At least 1, because a chunk of size 0 would end the body early. At most 40000, which is
        // written as 9c40, so a body at the limit takes seven chunks or more. An empty body skips
        // the loop and is just the closing chunk.
        const qsizetype size = qMin<qsizetype>(body.size() - at, 1 + random.bounded(40000));
        framed += QByteArray::number(size, 16) + (random.bounded(4) == 0 ? ";ext=1" : "") + "\r\n";
        framed += body.mid(at, size) + "\r\n";
        at += size;
    }
    // A trailer goes between the zero chunk and the final blank line; a server that stopped at the
    // zero chunk would take it for the start of the next request.
    return framed + "0\r\n" + (random.bounded(3) == 0 ? "X-Digest: none\r\n" : "") + "\r\n";
}

} // namespace

class HttpConnectionTest : public QObject {
    Q_OBJECT

private:
    HttpLimits m_limits;
    HttpServer *m_server = nullptr;
    quint16 m_port = 0;

    // A request to the echo route, and what its answer must say.
    struct Exchange {
        QByteArray bytes;
        // Offset just past the head's blank line, counted from the start of this request and not
        // of the stream it is joined to.
        qsizetype headEnd;
        QByteArray expected;
    };

    // The sequence number travels in a header and comes back in the echo, so two pipelined
    // requests expect different answers even when both bodies are empty.
    Exchange makeRequest(QRandomGenerator &random, int sequence, qint64 bodySize, bool chunkedBody)
    {
        const QByteArray body = randomBytes(random, bodySize);
        const QByteArray number = QByteArray::number(sequence);
        QByteArray head = "POST /echo HTTP/1.1\r\nHost: t\r\nX-Sequence: " + number + "\r\n";
        head += chunkedBody ? QByteArray("Transfer-Encoding: chunked\r\n")
                            : "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
        head += "\r\n";
        return { head + (chunkedBody ? chunked(random, body) : body), head.size(), echoOf(number, body) };
    }

    // The fixed picks make the edges common: a fifth of the bodies are empty and a fifth are
    // exactly at the limit, which must still be accepted. The default covers two of the five
    // draws, and its + 1 is there because bounded() leaves out its upper end.
    static qint64 randomBodySize(QRandomGenerator &random)
    {
        switch (random.bounded(5)) {
        case 0:
            return 0;
        case 1:
            return kBodyLimit;
        case 2: // the sizes that arrive whole in one read: a long transcript
            return 16 * 1024 + random.bounded(48 * 1024);
        default:
            return random.bounded(kBodyLimit + 1);
        }
    }

private slots:
    void initTestCase()
    {
        // The limits are filled in before the server is constructed from them. The tests wait 4000
        // ms for an answer, less than these 5000 ms, so a stalled request shows as a failed wait
        // first.
        m_limits.maxBodyBytes = kBodyLimit;
        m_limits.headerTimeoutMs = 5000;
        m_limits.bodyTimeoutMs = 5000;
        m_server = new HttpServer(m_limits, this);
        m_server->route(QHttpServerRequest::Method::Post, QStringLiteral("/echo"),
            [](const HttpRequest &request, const ReplyPtr &reply) {
                reply->send(200, echoOf(request.header("X-Sequence"), request.body()), "text/plain");
            });
        // Port 0 lets the system choose a free port, so parallel runs do not collide; a result of
        // 0 is taken as failure.
        m_port = m_server->listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
    }

    // Random bodies from nothing to the limit, framed by length or in chunks,
    // alone or two pipelined, written whole or cut anywhere (always once
    // inside the head's closing blank line).
    void everyRequestIsAnsweredOnceInOrderWithItsBodyIntact()
    {
        // LUMIVALE_TEST_SEED replays a failed run.
        bool seeded = false;
        const quint32 given = qEnvironmentVariableIntValue("LUMIVALE_TEST_SEED", &seeded);
        const quint32 seed = seeded ? given : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 240; ++round) {
            const int count = 1 + random.bounded(2);
            QByteArray stream;
            QList<QByteArray> expected;
            QList<qsizetype> cuts;
            for (int i = 0; i < count; ++i) {
                const Exchange request
                    = makeRequest(random, i, randomBodySize(random), random.bounded(3) == 0);
                // The blank line fills the last four bytes of the head, so headEnd minus 1, 2 or 3
                // falls after its third, second or first byte. This has to come before the request
                // is appended, while stream.size() is still the offset where it starts.
                if (random.bounded(2) == 0)
                    cuts.append(stream.size() + request.headEnd - 1 - random.bounded(3));
                stream += request.bytes;
                expected.append(request.expected);
            }
            // A third of the rounds get no further cuts, the others 0 to 7. Repeats and zeros
            // among them do no harm, since writeInPieces skips them.
            const int moreCuts = random.bounded(3) == 0 ? 0 : random.bounded(8);
            for (int i = 0; i < moreCuts; ++i)
                cuts.append(random.bounded(stream.size()));

            RawClient client;
            QVERIFY(client.open(m_port));
            client.writeInPieces(stream, cuts);
            QStringList cutsText;
            for (qsizetype cut : std::as_const(cuts))
                cutsText.append(QString::number(cut));
            const QString where = QStringLiteral("seed %1, round %2: %3 bytes cut at [%4] ")
                                      .arg(seed)
                                      .arg(round)
                                      .arg(stream.size())
                                      .arg(cutsText.join(QLatin1Char(',')));
            // Waits for at least count answers; the exact comparison below then catches a request
            // that was answered twice.
            QVERIFY2(
                QTest::qWaitFor([&] { return client.responses().size() >= count; }, 4000), qPrintable(where));
            const QList<Response> responses = client.responses();
            QCOMPARE(responses.size(), count);
            for (int i = 0; i < count; ++i) {
                QVERIFY2(
                    responses[i].status == 200, qPrintable(where + QString::fromLatin1(responses[i].body)));
                QCOMPARE(responses[i].body, expected[i]);
            }
        }
    }

    void chunkedBodies_data()
    {
        QTest::addColumn<QByteArray>("framing");
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray te = "Transfer-Encoding: chunked\r\n";
        // 131073 in hex, 20001. One such chunk fits the limit of 262144 bytes, but two add up to
        // 262146.
        const QByteArray over = QByteArray::number(kBodyLimit / 2 + 1, 16);
        QTest::newRow("one chunk") << te << QByteArray("5\r\nhello\r\n0\r\n\r\n") << 200
                                   << QByteArray("hello");
        // Covers an extension with and without spaces around the semicolon, and a hex letter as
        // size: A stands for the ten bytes of ", world!!!".
        QTest::newRow("many chunks, extensions")
            << te << QByteArray("1;a=b\r\nh\r\n4 ; c\r\nello\r\nA\r\n, world!!!\r\n0\r\n\r\n") << 200
            << QByteArray("hello, world!!!");
        QTest::newRow("no chunk at all") << te << QByteArray("0\r\n\r\n") << 200 << QByteArray();
        QTest::newRow("trailers are read and ignored")
            << te << QByteArray("5\r\nhello\r\n0\r\nX-Checksum: 1\r\nX-Other: 2\r\n\r\n") << 200
            << QByteArray("hello");
        QTest::newRow("coding named in capitals")
            << QByteArray("Transfer-Encoding: Chunked\r\n") << QByteArray("2\r\nok\r\n0\r\n\r\n") << 200
            << QByteArray("ok");
        QTest::newRow("chunk size line too long")
            << te << "5;" + QByteArray(2000, 'x') + "\r\nhello\r\n0\r\n\r\n"
            << 400 << QByteArray();
        QTest::newRow("bad hex size") << te << QByteArray("zz\r\nhello\r\n0\r\n\r\n") << 400 << QByteArray();
        QTest::newRow("size with a sign")
            << te << QByteArray("-5\r\nhello\r\n0\r\n\r\n") << 400 << QByteArray();
        QTest::newRow("bare LF") << te << QByteArray("5\nhello\r\n0\r\n\r\n") << 400 << QByteArray();
        // After the three bytes "hel" the server finds "lo" where the chunk's CRLF belongs.
        QTest::newRow("data longer than its size")
            << te << QByteArray("3\r\nhello\r\n0\r\n\r\n") << 400 << QByteArray();
        // The second chunk is announced but its data is not sent, so the refusal has to come from
        // the size line, by adding it to what was already read.
        QTest::newRow("total over the limit")
            << te << over + "\r\n" + QByteArray(kBodyLimit / 2 + 1, 'a') + "\r\n" + over + "\r\n"
            << 413 << QByteArray();
        // 24 hex digits are 96 bits, more than a 64-bit integer holds. The answer must be 413 for
        // too large, not the result of a wrapped number.
        QTest::newRow("one size over the limit")
            << te << QByteArray("FFFFFFFFFFFFFFFFFFFFFFFF\r\n") << 413 << QByteArray();
        QTest::newRow("trailers too large") << te << "0\r\nX-Pad: " + QByteArray(20000, 'p') + "\r\n\r\n"
                                            << 431 << QByteArray();
        // With two ways to tell where the body ends, two readers could disagree on where the next
        // request starts. The same goes for the repeated length below, though both values are
        // equal.
        QTest::newRow("both framing headers") << te + "Content-Length: 5\r\n"
                                              << QByteArray("5\r\nhello\r\n0\r\n\r\n") << 400 << QByteArray();
        QTest::newRow("two lengths") << QByteArray("Content-Length: 5\r\nContent-Length: 5\r\n")
                                     << QByteArray("hello") << 400 << QByteArray();
        QTest::newRow("another coding") << QByteArray("Transfer-Encoding: gzip, chunked\r\n")
                                        << QByteArray("0\r\n\r\n") << 501 << QByteArray();
    }

    // A refusal closes the connection after its answer; what was read stays unanswered.
    void chunkedBodies()
    {
        QFETCH(QByteArray, framing);
        QFETCH(QByteArray, chunks);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        RawClient client;
        QVERIFY(client.open(m_port));
        client.writeInPieces(
            "POST /echo HTTP/1.1\r\nHost: t\r\nX-Sequence: 7\r\n" + framing + "\r\n" + chunks, {});
        QTRY_VERIFY_WITH_TIMEOUT(!client.responses().isEmpty(), 4000);
        const Response response = client.responses().first();
        QCOMPARE(response.status, status);
        if (status == 200) {
            // The size and digest are those of the decoded body, so chunk sizes, extensions and
            // trailers must not have leaked into it.
            QCOMPARE(response.body, echoOf("7", body));
        } else {
            QVERIFY(response.head.contains("Connection: close"));
            QTRY_VERIFY_WITH_TIMEOUT(client.isClosed(), 5000);
        }
    }
};

QTEST_GUILESS_MAIN(HttpConnectionTest)
#include "tst_httpconnection.moc"
