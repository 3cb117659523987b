// A bounded load run of the realtime socket on loopback: starts lumivale-server
// (or uses one already running), opens many sockets that each stream two
// channels at the client's real rate, and reports the server's CPU per
// connection and the delay of the server's own replies (pause_status), which
// involve no provider. Stops by itself after the given duration.

#include "protocol/AudioFrame.h"
#include "protocol/RealtimeMessages.h"
#include "server/auth/TokenService.h"
#include "server/store/Database.h"
#include "server/store/SchemaMigrator.h"
#include "server/store/UserRepository.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The tone, the pacing and the megabytes per second reported at the end rest on this size and
// period, so a change to one has to be carried through to the others.
constexpr int kFrameSamples = 2048; // 128 ms at 16 kHz, as the client sends
constexpr int kFramePeriodMs = 128;
constexpr int kSlotMs = 4; // connections are spread over the frame period
// With 128 ms and 4 ms this gives 32 slots. The period must be a whole multiple of the slot, or a
// full round of slots would not last one frame period and the sockets would stream at the wrong
// rate.
constexpr int kSlots = kFramePeriodMs / kSlotMs;
constexpr int kSpeechFrames = 16; // about 2 s of "speech" on channel 1 ...
// One cycle is 28 * 128 ms = 3.584 s: 2.048 s of speech and 12 frames, 1.536 s, of silence. It
// holds two changes, so a connected socket waits for two pause_status replies per cycle.
constexpr int kCycleFrames = 28; // ... then 1.5 s of silence, round and round

// A loud frame is a 300 Hz tone with a peak of 5000, well inside the 16-bit range; a quiet one is
// all zeros. The sine starts at zero in each frame, so one encoded frame can be sent again and
// again.
QByteArray makeFrame(lumivale::protocol::Channel channel, bool loud)
{
    std::vector<std::int16_t> samples(kFrameSamples);
    for (int i = 0; i < kFrameSamples; ++i)
        samples[size_t(i)] = loud
            ? std::int16_t(5000.0 * std::sin(2 * M_PI * 300.0 * i / lumivale::protocol::wireSampleRate))
            : 0;
    return lumivale::protocol::encodeFrame(channel, samples);
}

// Milliseconds of server reply delay, collected while measuring.
class Latencies {
public:
    void add(double ms) { m_values.push_back(ms); }
    qsizetype count() const { return qsizetype(m_values.size()); }
    // Nearest-rank percentile: the share of the count is rounded up to a rank, then made
    // zero-based. For p 50 over 5 values, 2.5 rounds up to 3, so index 2, the middle one; p 100
    // gives the maximum. p must be above 0, since rank 0 would wrap around below zero.
    double percentile(double p)
    {
        // With no reply collected there is nothing to index, so the report prints nan.
        if (m_values.empty())
            return NAN;
        // Sorting in place loses the order of arrival, which nothing here uses.
        std::sort(m_values.begin(), m_values.end());
        const auto index
            = std::min(m_values.size() - 1, size_t(std::ceil(p / 100.0 * double(m_values.size()))) - 1);
        return m_values[index];
    }

private:
    std::vector<double> m_values;
};

// CPU seconds a process has used so far (user + system), from /proc.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a readable process, for example when no --server-pid was given and the pid is 0, the
    // CPU figures come out as nan and the run goes on.
    if (!stat.open(QIODevice::ReadOnly))
        return NAN;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or brackets, so the split
    // begins two characters after the last ')'. Counted from there, field 0 is the state, and 11
    // and 12 are the user and system time in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong())
        / double(sysconf(_SC_CLK_TCK));
}

// Resident memory of a process in MB, from /proc.
double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return NAN;
    // The kernel gives this line in kB: "VmRSS: 20480 kB" loses its 6-character label, and the
    // first word of the rest divided by 1024 gives 20 MB.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return NAN;
}

// One client socket that streams its two channels when its slot comes round
// and times the server's pause_status replies to the frames that start and
// end its speech.
class LoadConnection : public QObject {
public:
    // Opening starts here and finishes in the event loop. The clock, the latencies and the flag
    // are held by reference, so they must outlive the connection; main declares them before the
    // sockets, so they are destroyed after them.
    LoadConnection(
        const QUrl &url, int slot, const QElapsedTimer &clock, Latencies &latencies, const bool &measuring)
        : m_slot(slot)
        , m_clock(clock)
        , m_latencies(latencies)
        , m_measuring(measuring)
    {
        connect(&m_socket, &QWebSocket::textMessageReceived, this, &LoadConnection::onMessage);
        // Any disconnect sets this, including one that follows close() here, so main has to add up
        // the closed sockets before it closes them itself.
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
        m_socket.open(url);
    }

    int slot() const { return m_slot; }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool wasClosed() const { return m_closed; }
    int closeCode() const { return m_socket.closeCode(); }
    qint64 repliesMissed() const { return m_missed; }

    // Meant to be called once per frame period. The frame count advances only while connected, so
    // the first frame sent is the start of speech however late the socket opened. Frame 0 begins
    // speech, frame 16 begins the pause, and frame 28 is phase 0 again.
    void tick(const QByteArray &speech1, const QByteArray &silence1, const QByteArray &silence2)
    {
        if (!isOpen())
            return;
        const int phase = m_frame++ % kCycleFrames;
        if (phase == 0 || phase == kSpeechFrames) {
            if (m_sentAt >= 0)
                ++m_missed; // the previous change was never answered
            // Taken before the send, so the delay includes the time the frame spends in this
            // process and on the way, not just in the server.
            m_sentAt = m_clock.nsecsElapsed();
            m_awaiting = phase == 0 ? QStringLiteral("speaking") : QStringLiteral("pausing");
        }
        m_socket.sendBinaryMessage(phase < kSpeechFrames ? speech1 : silence1);
        // The second channel stays silent throughout but still adds a full frame of traffic.
        m_socket.sendBinaryMessage(silence2);
    }

    void close() { m_socket.close(); }

private:
    // A change is settled by the first pause_status that carries the awaited status; other
    // messages, and a pause_status with another status, leave the wait running.
    void onMessage(const QString &text)
    {
        // With nothing awaited the message is dropped before parsing, which keeps the load
        // generator's own work down.
        if (m_sentAt < 0)
            return;
        const auto message = lumivale::protocol::parseServerMessage(text);
        const auto *pause = message ? std::get_if<lumivale::protocol::PauseStatus>(&*message) : nullptr;
        if (!pause || pause->status != m_awaiting)
            return;
        if (m_measuring)
            m_latencies.add(double(m_clock.nsecsElapsed() - m_sentAt) / 1e6);
        // Cleared outside the measurement too, or the next change would count this answered one as
        // missed.
        m_sentAt = -1;
    }

    QWebSocket m_socket;
    int m_slot;
    const QElapsedTimer &m_clock;
    Latencies &m_latencies;
    const bool &m_measuring;
    qint64 m_frame = 0;
    // Clock time in ns of the change still waiting for its reply; -1 means none is waiting.
    qint64 m_sentAt = -1;
    QString m_awaiting;
    // Counted over the whole run, not just the measurement, and only when the next change comes,
    // so a wait still open at the end is not in it.
    qint64 m_missed = 0;
    bool m_closed = false;
};

bool isLoopback(const QUrl &url)
{
    const QHostAddress address(url.host());
    return url.host() == u"localhost" || (!address.isNull() && address.isLoopback());
}

quint16 freeLoopbackPort()
{
    // Listening without a port number lets the system choose a free one. The probe closes on
    // return, which releases the port for the server to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// After the setup everything runs from timers on one event loop: they open the sockets, pace the
// sending, wait for the connections, measure and shut down. The state they share therefore needs
// no locks. Exit code 2 means the run could not be set up, 1 that the server stopped early or a
// socket was disconnected.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Bounded load run of lumivale-server's realtime socket on loopback."));
    parser.addHelpOption();
    const QCommandLineOption serverOption(
        QStringLiteral("server"), QStringLiteral("lumivale-server binary to start."), QStringLiteral("path"));
    const QCommandLineOption urlOption(QStringLiteral("url"),
        QStringLiteral("Socket of a running server (loopback only)."), QStringLiteral("ws-url"));
    const QCommandLineOption pidOption(QStringLiteral("server-pid"),
        QStringLiteral("Process id of that server, for CPU."), QStringLiteral("pid"));
    const QCommandLineOption secretOption(
        QStringLiteral("jwt-secret"), QStringLiteral("Its LUMIVALE_JWT_SECRET."), QStringLiteral("secret"));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
        QStringLiteral("Its database, where the load's accounts are made."), QStringLiteral("url-or-file"));
    const QCommandLineOption connectionsOption(QStringLiteral("connections"),
        QStringLiteral("Sockets (default 500)."), QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption durationOption(QStringLiteral("duration"),
        QStringLiteral("Seconds of measurement once all are open (default 60)."), QStringLiteral("s"),
        QStringLiteral("60"));
    parser.addOptions({ serverOption, urlOption, pidOption, secretOption, databaseOption, connectionsOption,
        durationOption });
    parser.process(app);

    // Text that is not a number reads as 0 and becomes 1.
    const int connections = qBound(1, parser.value(connectionsOption).toInt(), 5000);
    const int durationSeconds = qBound(1, parser.value(durationOption).toInt(), 600);

    QTemporaryDir dataDir;
    QProcess server;
    QByteArray secret = parser.value(secretOption).toUtf8();
    QUrl url(parser.value(urlOption));
    QString database = parser.value(databaseOption);
    qint64 serverPid = parser.value(pidOption).toLongLong();
    if (parser.isSet(serverOption)) {
        // Up to 16 hex digits, four times over, give up to 64 characters for the 32-byte check
        // below. The started server gets the same secret through its environment, because the
        // tokens issued here must verify there.
        secret = QByteArray::number(QRandomGenerator::system()->generate64(), 16).repeated(4);
        database = dataDir.filePath(QStringLiteral("server.db"));
        const quint16 port = freeLoopbackPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMIVALE_JWT_SECRET"), QString::fromLatin1(secret));
        // Every socket comes from loopback: lift the per-address cap above them.
        env.insert(QStringLiteral("LUMIVALE_MAX_CONNECTIONS_PER_ADDRESS"), QString::number(connections + 16));
        server.setProcessEnvironment(env);
        server.setStandardOutputFile(dataDir.filePath(QStringLiteral("server.log")));
        // Both streams go to one log; Append keeps this one from truncating it.
        server.setStandardErrorFile(dataDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        server.start(parser.value(serverOption),
            { QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(port), QStringLiteral("--data-dir"), dataDir.path(),
                QStringLiteral("--database"), database });
        if (!server.waitForStarted()) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(parser.value(serverOption)));
            return 2;
        }
        serverPid = server.processId();
        QObject::connect(&server, &QProcess::finished, &app, [&](int code) {
            std::fprintf(stderr, "the server stopped early (exit %d); its log: %s\n", code,
                qPrintable(dataDir.filePath(QStringLiteral("server.log"))));
            // Leaving main would otherwise delete the directory together with the log just named.
            dataDir.setAutoRemove(false);
            app.exit(1);
        });
        url = QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
        // A fixed pause after the start, before this process opens the same database and connects
        // to the port.
        QThread::msleep(1500);
    }
    // With --server the values were filled in above, so this is mainly for an incomplete --url run
    // or a host that is not loopback.
    if (!url.isValid() || !isLoopback(url) || secret.size() < 32 || database.isEmpty()) {
        std::fprintf(stderr,
            "give --server, or --url on a loopback address with --jwt-secret (32+ bytes) and --database\n");
        return 2;
    }

    // The server accepts tokens only for accounts it has: one per socket.
    const lumivale::server::TokenService tokens(secret);
    QStringList socketTokens;
    {
        // The block ends before the load starts, so this process does not hold the database open
        // while the server is measured.
        lumivale::server::Database db;
        if (!db.open(database).ok()
            || !lumivale::server::SchemaMigrator(db).migrate(lumivale::server::serverSchema()).ok()) {
            std::fprintf(stderr, "cannot open the database %s\n", qPrintable(database));
            return 2;
        }
        lumivale::server::UserRepository users(db);
        // A random tag per run keeps the account addresses distinct when the same database is used
        // again.
        const QString run = QString::number(QRandomGenerator::system()->generate64(), 36);
        for (int n = 0; n < connections; ++n) {
            const auto user = users.create(
                QStringLiteral("load-%1-%2@example.invalid").arg(run).arg(n), QStringLiteral("-"));
            if (!user.ok()) {
                std::fprintf(stderr, "cannot make the load's accounts: %s\n", qPrintable(user.error()));
                return 2;
            }
            // Token n goes to socket n, so the list must be complete before the opener runs.
            socketTokens.append(
                tokens.issue(user.value().id, user.value().email, user.value().tokenGeneration));
        }
        db.close();
    }
    // The baseline for memory per connection, so it has to be read before the first socket opens.
    const double idleMegabytes = residentMegabytes(serverPid);
    QElapsedTimer clock;
    clock.start();
    Latencies latencies;
    bool measuring = false;
    std::vector<std::unique_ptr<LoadConnection>> sockets;
    using lumivale::protocol::Channel;
    // Encoded once and shared by all sockets, so a tick costs no encoding.
    const QByteArray speech1 = makeFrame(Channel::Interviewer, true),
                     silence1 = makeFrame(Channel::Interviewer, false),
                     silence2 = makeFrame(Channel::User, false);

    // Open at most 50 sockets every 100 ms so the handshakes do not pile up.
    QTimer opener;
    // 500 sockets take ten rounds, about a second. Numbering them round the 32 slots puts 15 or 16
    // in each, so the server gets a steady stream instead of one burst per period.
    QObject::connect(&opener, &QTimer::timeout, [&] {
        for (int i = 0; i < 50 && int(sockets.size()) < connections; ++i) {
            const int n = int(sockets.size());
            QUrl socketUrl = url;
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("token"), socketTokens[n]);
            query.addQueryItem(QStringLiteral("language"), QStringLiteral("English"));
            socketUrl.setQuery(query);
            sockets.push_back(
                std::make_unique<LoadConnection>(socketUrl, n % kSlots, clock, latencies, measuring));
        }
        if (int(sockets.size()) >= connections)
            opener.stop();
    });
    opener.start(100);

    // One timer drives every socket: each slot of 4 ms sends for its share.
    int slot = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    // 32 ticks of 4 ms make one 128 ms period, in which each open socket has its turn once. It
    // already runs while sockets are being opened, so early ones stream before the measurement
    // begins.
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        for (auto &socket : sockets)
            if (socket->slot() == slot)
                socket->tick(speech1, silence1, silence2);
        slot = (slot + 1) % kSlots;
    });
    pacer.start(kSlotMs);

    double cpuAtStart = 0;
    qint64 measureStartNs = 0;
    const auto openCount = [&] {
        return std::count_if(sockets.begin(), sockets.end(), [](const auto &s) { return s->isOpen(); });
    };
    // Measurement starts 3 s after the last socket opened (or 30 s at most).
    QTimer startMeasuring;
    startMeasuring.setSingleShot(true);
    QObject::connect(&startMeasuring, &QTimer::timeout, [&] {
        measuring = true;
        measureStartNs = clock.nsecsElapsed();
        cpuAtStart = cpuSeconds(serverPid);
        std::printf("measuring %lld open sockets for %d s\n", qint64(openCount()), durationSeconds);
        std::fflush(stdout);
        QTimer::singleShot(durationSeconds * 1000, &app, [&] {
            // The real elapsed time, as the timer may fire late. 30 s of CPU in 60 s is 50 % of a
            // core, or 0.1 % for each of 500 connections.
            const double wall = double(clock.nsecsElapsed() - measureStartNs) / 1e9;
            const double cpu = cpuSeconds(serverPid) - cpuAtStart;
            measuring = false;
            const qint64 open = openCount();
            qint64 missed = 0, refused = 0;
            for (const auto &socket : sockets) {
                missed += socket->repliesMissed();
                refused += socket->wasClosed() ? 1 : 0;
            }
            std::printf("connections: %d asked, %lld open at the end, %lld closed by the server\n",
                connections, qint64(open), qint64(refused));
            // Worked out from the open sockets, not measured: 500 * 2 * 4097 bytes / 0.128 s is
            // about 32 MB/s. A frame of 4097 bytes is 2048 two-byte samples and one byte more.
            std::printf("audio in: %.1f MB/s (two 4097-byte frames per socket every 128 ms)\n",
                double(open) * 2 * 4097 / 0.128 / 1e6);
            // With no socket left open, the figure per connection is nan rather than a division by
            // zero.
            std::printf("server CPU: %.1f %% of one core in total, %.3f %% per connection\n",
                100 * cpu / wall, open ? 100 * cpu / wall / double(open) : NAN);
            const double megabytes = residentMegabytes(serverPid);
            std::printf(
                "server memory: %.1f MB resident, %.1f MB before the sockets, %.1f KB per connection\n",
                megabytes, idleMegabytes, open ? (megabytes - idleMegabytes) * 1024 / double(open) : NAN);
            std::printf("pause_status delay over %lld replies: p50 %.2f ms, p99 %.2f ms, max %.2f ms; %lld "
                        "unanswered\n",
                qint64(latencies.count()), latencies.percentile(50), latencies.percentile(99),
                latencies.percentile(100), missed);
            std::fflush(stdout);
            for (auto &socket : sockets)
                socket->close();
            // refused by value: this block's locals are gone when the timer fires.
            QTimer::singleShot(500, &app, [&, refused] {
                // Without this the planned stop below would be reported as the server stopping
                // early, and its directory would be kept.
                server.disconnect(&app);
                // A server given by --url was not started by this object, so the state is
                // NotRunning and that server is left alone.
                if (server.state() != QProcess::NotRunning) {
                    server.terminate();
                    if (!server.waitForFinished(5000))
                        server.kill();
                }
                app.exit(refused > 0 ? 1 : 0);
            });
        });
    });
    QTimer waitForAll;
    QObject::connect(&waitForAll, &QTimer::timeout, [&] {
        // If some sockets fail to open, the count stays short, so 30 s after the clock started the
        // run goes on with those that did.
        if ((int(sockets.size()) >= connections && openCount() >= connections) || clock.elapsed() > 30000) {
            waitForAll.stop();
            startMeasuring.start(3000);
        }
    });
    waitForAll.start(100);
    return app.exec();
}
