// The live HUD of the program during a call, measured in this process
// against a local lumivale-server that streams a 4,000-token answer (the
// answer fixture, word by word): the question is spoken into the test
// microphone, the answer streams into the panel, then the HUD idles.
// Prints:
//   - the interval between swapped frames that changed the answer while it
//     streamed (the panel refreshes at most every 35 ms);
//   - token to screen: from each answer token's arrival on the session's
//     socket to the swapped frame that first shows it, and from each refresh
//     of the shown answer (at most one per 35 ms) to that frame;
//   - PSS of the process once the answer is on screen;
//   - the idle HUD as a real call leaves it (the meeting's audio attached and
//     heard as silence, the transcript and the answer on screen, nobody
//     speaking, the timer running) over a quiet period: frames swapped and
//     the share of one core used, by the process and by its GUI thread.
// The service sends the answer a word every 2 ms by default, faster than any
// model, so that most tokens meet a refresh period already running; a second
// argument sets another pace (40 ms is a model writing 25 words a second).
// Run it under the test environment:
//   scripts/with-test-env.sh build/bin/bench_live_hud [idle seconds=60] [ms between words=2]

#include "app/DesktopApplication.h"
#include "bench/ProgramAgainstServer.h"
#include "bench/ThreadCpuClock.h"
#include "client/realtime/RealAudioSession.h"
#include "client/realtime/RealtimeConnection.h"
#include "tests/support/QuickTree.h"
#include "tests/support/TestMicrophone.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace lumivale;
using namespace lumivale::test;
using namespace lumivale::test::quick_tree;

namespace {

const QString Question = QStringLiteral("How would you add a rate limiter?");

qint64 pssKilobytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    const QByteArray text = rollup.open(QIODevice::ReadOnly) ? rollup.readAll() : QByteArray();
    const QRegularExpressionMatch pss
        = QRegularExpression(QStringLiteral("^Pss:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption)
              .match(QString::fromLatin1(text));
    return pss.hasMatch() ? pss.captured(1).toLongLong() : -1;
}

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(share * double(values.size()))));
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    check.callOnTimeout(&loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// The frames the window swaps, each with the length of the answer it shows,
// and the answer's tokens as they arrive on the session's socket.
class StreamProbe : public QObject {
public:
    struct Swap {
        qint64 ns;
        qsizetype answerLength; // the answer's length in the frame
    };
    // A token's arrival, or a refresh of the shown answer.
    struct Token {
        qint64 ns;
        qsizetype answerLength; // the answer's length once it is added
    };

    StreamProbe(QQuickWindow *window, realtime::RealAudioSession *session)
        : m_session(session)
    {
        m_clock.start();
        connect(session, &realtime::RealAudioSession::fullAnswerChanged, this, [this] {
            refreshes.append({ m_clock.nsecsElapsed(), shownLength() });
        });
        connect(
            window, &QQuickWindow::beforeSynchronizing, this, [this] { m_synchronised = shownLength(); },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                swaps.append({ m_clock.nsecsElapsed(), m_synchronised });
            },
            Qt::DirectConnection);
        // Connected after the session's own handler, so the arrival is taken
        // once the session has the token: the cost of parsing it is not counted.
        connect(session->findChild<realtime::RealtimeConnection *>(),
            &realtime::RealtimeConnection::textReceived, this, [this](const QString &message) {
                const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
                if (object.value(QLatin1String("type")).toString() != QLatin1String("llm_token"))
                    return;
                m_received += object.value(QLatin1String("token")).toString().size();
                tokens.append({ m_clock.nsecsElapsed(), m_received });
            });
    }

    qsizetype shownLength() const { return m_session->fullAnswer().size(); }

    // For each token (or refresh), from its arrival to the first swapped frame showing it.
    QList<double> toScreenMs(const QList<Token> &arrivals) const
    {
        QList<double> latencies;
        qsizetype swap = 0;
        for (const Token &token : arrivals) {
            while (swap < swaps.size()
                && (swaps[swap].ns < token.ns || swaps[swap].answerLength < token.answerLength))
                ++swap;
            if (swap == swaps.size())
                break;
            latencies.append(double(swaps[swap].ns - token.ns) / 1e6);
        }
        return latencies;
    }

    QList<Swap> swaps;
    QList<Token> tokens;
    QList<Token> refreshes;

private:
    realtime::RealAudioSession *m_session;
    QElapsedTimer m_clock;
    qsizetype m_synchronised = 0;
    qsizetype m_received = 0;
};

struct Figures {
    QList<double> frameIntervalMs;
    QList<double> tokenToScreenMs;
    QList<double> refreshToScreenMs;
    qint64 pssKb = -1;
    int idleFrames = -1;
    double idleCoreShare = -1;
    double idleGuiShare = -1;
    int idleSeconds = 60;
    QString failure;
};

void driveTheHud(Figures &figures, qsizetype answerLength)
{
    const auto fail = [&figures](const char *why) { figures.failure = QString::fromLatin1(why); };
    if (!waitFor([] { return shown([](QQuickItem *item) { return isA(item, "SessionCard"); }); }, 30000))
        return fail("no session list");
    // A screen that has just appeared may still be sizing the window.
    runEventsFor(1000);
    click(shown([](QQuickItem *item) { return isA(item, "SessionCard"); }));
    const auto launch = [] {
        return shown([](QQuickItem *item) {
            return item->property("tooltip").toString()
                == QLatin1String("Check the microphone and open the HUD");
        });
    };
    if (!waitFor([&] { return launch() != nullptr; }, 30000))
        return fail("no connect screen");
    runEventsFor(1000);
    click(launch());
    const auto connected = [] {
        QQuickItem *text = named(QStringLiteral("connectionText"));
        return text && text->property("text").toString() == QLatin1String("Connected");
    };
    if (!waitFor(connected, 30000))
        return fail("the live HUD did not connect");
    QQuickItem *hud = shown([](QQuickItem *item) { return isA(item, "LiveHud"); });
    auto *session = hud->property("session").value<realtime::RealAudioSession *>();
    StreamProbe probe(window(), session);

    TestMicrophone microphone;
    if (!microphone.say(Question))
        return fail("no speech (espeak-ng, sox, the test microphone)");
    if (!waitFor(
            [&] {
                return probe.shownLength() == answerLength && !session->property("isGenerating").toBool();
            },
            600000))
        return fail("the answer did not arrive whole");
    runEventsFor(500);
    figures.pssKb = pssKilobytes();

    figures.tokenToScreenMs = probe.toScreenMs(probe.tokens);
    figures.refreshToScreenMs = probe.toScreenMs(probe.refreshes);
    for (qsizetype i = 1; i < probe.swaps.size(); ++i) {
        if (probe.swaps[i].answerLength != probe.swaps[i - 1].answerLength)
            figures.frameIntervalMs.append(double(probe.swaps[i].ns - probe.swaps[i - 1].ns) / 1e6);
    }

    // Idle as in a call: the meeting's output listened to (a null sink, so
    // silence), the pointer away from the HUD, nothing said, the timer running.
    session->chooseMeetingAudio(QStringLiteral("meeting"));
    if (!session->isSharedAudioActive())
        return fail("the meeting's audio could not be attached");
    xdotool({ "mousemove", "5", "1075" });
    runEventsFor(5000);
    const qsizetype framesBefore = probe.swaps.size();
    const double cpuBefore = processCpuSeconds();
    const double guiBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEventsFor(figures.idleSeconds * 1000);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    figures.idleCoreShare = (processCpuSeconds() - cpuBefore) / seconds;
    figures.idleGuiShare = (threadCpuSeconds() - guiBefore) / seconds;
    figures.idleFrames = int(probe.swaps.size() - framesBefore);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Figures figures;
    if (argc > 1)
        figures.idleSeconds = QString::fromLocal8Bit(argv[1]).toInt();
    const int pieceIntervalMs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2;
    if (!TestMicrophone::available() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_live_hud: run it under scripts/with-test-env.sh\n");
        return 2;
    }

    QFile answerFile(QStringLiteral(LUMIVALE_ANSWER_FIXTURES "/migration-and-rate-limiter.md"));
    if (!answerFile.open(QIODevice::ReadOnly))
        return 2;
    const QString answer = QString::fromUtf8(answerFile.readAll());
    ProgramAgainstServer program;
    const QJsonObject fixture {
        { "language_model",
            QJsonObject { { "piece_interval_ms", pieceIntervalMs },
                { "rules",
                    QJsonArray { QJsonObject { { "match", "rate limiter" }, { "answer", answer } } } } } },
        { "speech_to_text", QJsonObject { { "transcripts", QJsonArray { Question } } } },
    };
    QFile fixtureFile(program.filePath(QStringLiteral("providers.json")));
    if (!fixtureFile.open(QIODevice::WriteOnly))
        return 2;
    fixtureFile.write(QJsonDocument(fixture).toJson());
    fixtureFile.close();
    if (!program.start(fixtureFile.fileName(),
            { { "session_type", "interview" }, { "company_name", "Bench" }, { "role", "Backend Developer" },
                { "job_description", "Rate limits" } })) {
        std::fprintf(stderr, "bench_live_hud: %s\n", qPrintable(program.why()));
        return 1;
    }

    runDesktopApplication(app, [&](CommandInvoker &) {
        QTimer::singleShot(0, &app, [&] {
            driveTheHud(figures, answer.size());
            QCoreApplication::quit();
        });
    });

    if (!figures.failure.isEmpty()) {
        std::fprintf(stderr, "bench_live_hud: %s\n", qPrintable(figures.failure));
        return 1;
    }
    std::printf("Interval between frames that changed the answer: median %.1f ms\n",
        percentile(figures.frameIntervalMs, 0.5));
    std::printf("Token to screen over %lld tokens: median %.1f ms, 99th percentile %.1f ms\n",
        static_cast<long long>(figures.tokenToScreenMs.size()), percentile(figures.tokenToScreenMs, 0.5),
        percentile(figures.tokenToScreenMs, 0.99));
    std::printf("Refresh to screen over %lld refreshes: median %.1f ms, 99th percentile %.1f ms\n",
        static_cast<long long>(figures.refreshToScreenMs.size()), percentile(figures.refreshToScreenMs, 0.5),
        percentile(figures.refreshToScreenMs, 0.99));
    std::printf("PSS after the answer: %lld kB (%.1f MB)\n", static_cast<long long>(figures.pssKb),
        double(figures.pssKb) / 1024.0);
    std::printf("Idle with the meeting audio attached for %d s: %d frames, %.3f %% of one core "
                "(%.3f %% on the GUI thread)\n",
        figures.idleSeconds, figures.idleFrames, 100.0 * figures.idleCoreShare, 100.0 * figures.idleGuiShare);
    return 0;
}
