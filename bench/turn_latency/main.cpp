// From the interviewer's last word to the first word of the answer, through
// the whole path: espeak-ng lines played in real time into the meeting's
// audio (the "meeting" sink of scripts/with-test-env.sh), the program's live
// engine (RealAudioSession) capturing them, a real lumivale-server, and its
// OpenAI-compatible speech-to-text and model played by a loopback fake with
// fixed latencies. For each line it takes, from the message arrivals at the
// engine's socket and from the engine's shown answer:
//   last word (known from the recording) -> "pausing" -> "question_detected"
//   -> first "llm_token" -> first answer text shown by the engine,
// and prints per stage the median and 90th percentile over the questions, the
// questions cut early (detected before their last word, or detected with a
// text shorter than the line), statements taken for questions, and the
// provider requests per line.
// Run it under the test environment:
//   scripts/with-test-env.sh build/bin/bench_turn_latency [-- extra lumivale-server options]
// The playback (paplay into the null sink) buffers a few hundred ms: each
// line's delay from its first word to "speaking" shows it, and the goal
// figure is also given less that delay beyond one capture block.
// Environment: STT_MS (300), LLM_FIRST_MS (250), LLM_TOKEN_MS (20), GAP_MS
// (silence after each line, 4000), STT_STREAM (1: speech-to-text over the
// realtime transcription socket instead of the batch endpoint).

#include "bench/turn_latency/FakeProviders.h"
#include "bench/turn_latency/Speech.h"
#include "client/audio/PlatformAudio.h"
#include "client/realtime/RealAudioSession.h"
#include "client/realtime/RealtimeConnection.h"
#include "client/storage/LocalStorage.h"
#include "tests/support/PortalBrowser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace lumivale;
using namespace lumivale::bench;

namespace {

int envMs(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return qQNaN();
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(share * double(values.size()))));
}

// The program captures the meeting's audio in blocks of 2048 samples at 16 kHz.
constexpr qint64 kBlockMs = 128;

struct Arrival {
    qint64 ms; // from the recording's start
    QString type;
    QString text; // status, transcript or question
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("LUMIVALE_TEST_MIC_FIFO")) {
        std::fprintf(stderr, "bench_turn_latency: run it under scripts/with-test-env.sh\n");
        return 2;
    }
    QStringList serverOptions;
    for (int i = 1; i < argc; ++i) {
        if (QLatin1String(argv[i]) != QLatin1String("--"))
            serverOptions.append(QString::fromLocal8Bit(argv[i]));
    }
    FakeProviders::Latencies latencies;
    latencies.sttMs = envMs("STT_MS", 300);
    latencies.llmFirstMs = envMs("LLM_FIRST_MS", 250);
    latencies.llmTokenMs = envMs("LLM_TOKEN_MS", 20);
    const int gapMs = envMs("GAP_MS", 4000);

    QList<SpokenLine> lines;
    const QByteArray recording = record(lines, benchmarkLines(), gapMs);
    if (recording.isEmpty()) {
        std::fprintf(stderr, "bench_turn_latency: no speech (espeak-ng, sox)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString wavPath = dir.filePath(QStringLiteral("lines.wav"));
    {
        QFile wav(wavPath);
        if (!wav.open(QIODevice::WriteOnly) || wav.write(wavFile(recording)) < 0)
            return 1;
    }

    // The recording's clock: started when playback starts.
    QElapsedTimer clock;
    bool playing = false;
    const auto now = [&] { return playing ? clock.elapsed() : -1; };
    FakeProviders providers(
        latencies,
        [&] {
            const qint64 ms = now();
            for (const SpokenLine &line : lines) {
                if (ms >= line.startMs && ms < line.nextStartMs)
                    return line.heardBy(ms);
            }
            return QString();
        },
        now);

    test::ServerProcess server;
    const QString model = QStringLiteral("bench-model");
    QStringList providerOptions { "--llm-base-url", providers.baseUrl().toString(), "--stt-base-url",
        providers.baseUrl().toString(), "--llm-model-gemini", model, "--llm-model-chatgpt", model };
    if (qEnvironmentVariableIntValue("STT_STREAM") == 1)
        providerOptions << "--stt-stream-url" << providers.streamUrl().toString();
    if (!server.start({ {}, {}, {}, providerOptions + serverOptions })) {
        std::fprintf(stderr, "bench_turn_latency: %s\n", qPrintable(server.why()));
        return 1;
    }
    // Keep reading the server's output so that its pipe never fills.
    QTimer drain;
    drain.callOnTimeout([&] { server.output(); });
    drain.start(500);

    test::HttpClient http;
    const QString token = test::desktopSignIn(http, server, QStringLiteral("create_account"),
        QStringLiteral("bench@example.org"), QStringLiteral("correct horse battery"));
    if (token.isEmpty()) {
        std::fprintf(stderr, "bench_turn_latency: the sign-in gave no token\n");
        return 1;
    }

    LocalStorage storage(dir.filePath(QStringLiteral("storage.json")));
    QString wsUrl = server.url(QStringLiteral("/ws")).toString();
    wsUrl.replace(0, 4, QStringLiteral("ws"));
    realtime::RealAudioSession session({ token, QStringLiteral("English"), wsUrl, std::nullopt, {} },
        { storage, [] { return Result<QString>::failure(QStringLiteral("no screen")); },
            audio::platformAudioBackends() });
    QList<Arrival> arrivals;
    QList<qint64> answerShown;
    QObject::connect(session.findChild<realtime::RealtimeConnection *>(),
        &realtime::RealtimeConnection::textReceived, &app, [&](const QString &message) {
            if (!playing)
                return;
            const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
            const QString type = object.value(QLatin1String("type")).toString();
            QString text = object.value(QLatin1String("status")).toString();
            if (type == QLatin1String("transcript") || type == QLatin1String("question_detected"))
                text = object.value(QLatin1String("text")).toString();
            if (type == QLatin1String("transcript") && !object.value(QLatin1String("is_final")).toBool())
                return arrivals.append({ now(), QStringLiteral("interim"), text });
            arrivals.append({ now(), type, text });
        });
    QObject::connect(&session, &realtime::RealAudioSession::fullAnswerChanged, &app, [&] {
        if (playing && !session.fullAnswer().isEmpty())
            answerShown.append(now());
    });
    session.start();
    if (!waitFor([&] { return session.isConnected(); }, 20000)) {
        std::fprintf(stderr, "bench_turn_latency: the engine did not connect\n");
        return 1;
    }
    session.chooseMeetingAudio(QStringLiteral("meeting"));
    if (!session.isSharedAudioActive()) {
        std::fprintf(stderr, "bench_turn_latency: the meeting's audio could not be attached\n");
        return 1;
    }
    waitFor([] { return false; }, 1500);

    QProcess player;
    QObject::connect(&player, &QProcess::started, &app, [&] {
        clock.start();
        playing = true;
    });
    // paplay's buffer delays the whole recording by a steady few hundred ms
    // (a shorter one underruns on a busy machine, and the delay then grows
    // line by line); each line's own onset delay measures it (below).
    player.start(QStringLiteral("paplay"), { "--device=meeting", wavPath });
    const qint64 totalMs = recording.size() / 2 / kSamplesPerMs;
    std::fprintf(stderr, "bench_turn_latency: playing %lld lines, %.0f s\n",
        static_cast<long long>(lines.size()), double(totalMs) / 1000.0);
    waitFor([&] { return player.state() == QProcess::NotRunning; }, int(totalMs) + 30000);
    waitFor([] { return false; }, 1000);

    QList<double> toPausing, toQuestion, toToken, toShown, toShownOverhead, toShownCorrected, onsetToSpeaking;
    int questions = 0, cutEarly = 0, missed = 0, statementsAnswered = 0, interimLines = 0;
    const FakeProviders::Counts &counts = providers.counts();
    std::printf("%-34s %8s %8s %8s %8s %4s %4s  %s\n", "line", "pausing", "question", "token", "shown", "stt",
        "llm", "detected as");
    for (const SpokenLine &line : lines) {
        std::optional<qint64> onset, pausing, question, token, shown;
        QString detected;
        bool early = false;
        for (const Arrival &a : arrivals) {
            if (a.ms < line.startMs || a.ms >= line.nextStartMs)
                continue;
            if (a.type == QLatin1String("pause_status") && a.text == QLatin1String("speaking") && !onset)
                onset = a.ms;
            if (a.type == QLatin1String("interim"))
                ++interimLines;
            if (a.type == QLatin1String("pause_status") && a.text == QLatin1String("pausing") && !pausing
                && a.ms >= line.lastWordMs - 100)
                pausing = a.ms;
            if (a.type == QLatin1String("question_detected") && !question) {
                question = a.ms;
                detected = a.text;
                early = a.ms < line.lastWordMs || a.text.trimmed() != line.fullText();
            }
            if (a.type == QLatin1String("llm_token") && question && !token)
                token = a.ms;
        }
        if (onset)
            onsetToSpeaking.append(double(*onset - line.startMs));
        for (qint64 at : answerShown) {
            if (question && at >= *question && at < line.nextStartMs) {
                shown = at;
                break;
            }
        }
        const auto since = [&](const std::optional<qint64> &at) {
            return at ? QString::number(*at - line.lastWordMs) : QStringLiteral("-");
        };
        const auto requests = [&line](const QList<qint64> &times) {
            return std::count_if(times.begin(), times.end(),
                [&line](qint64 at) { return at >= line.startMs && at < line.nextStartMs; });
        };
        std::printf("%-34s %8s %8s %8s %8s %4lld %4lld  %s\n", qPrintable(line.line.kind),
            qPrintable(since(pausing)), qPrintable(since(question)), qPrintable(since(token)),
            qPrintable(since(shown)), static_cast<long long>(requests(counts.sttAt)),
            static_cast<long long>(requests(counts.llmAt)),
            qPrintable(detected.isEmpty() ? QStringLiteral("-") : detected));
        if (!line.line.question) {
            if (question)
                ++statementsAnswered;
            continue;
        }
        ++questions;
        if (early)
            ++cutEarly;
        if (!question || !shown) {
            ++missed;
            continue;
        }
        if (pausing)
            toPausing.append(double(*pausing - line.lastWordMs));
        toQuestion.append(double(*question - line.lastWordMs));
        if (token)
            toToken.append(double(*token - line.lastWordMs));
        toShown.append(double(*shown - line.lastWordMs));
        toShownOverhead.append(double(*shown - line.lastWordMs - latencies.sttMs - latencies.llmFirstMs));
        // Less the playback's buffer: the line's onset delay beyond one
        // capture block (the block is the program's own, and stays counted).
        if (onset)
            toShownCorrected.append(double(*shown - line.lastWordMs - latencies.sttMs - latencies.llmFirstMs
                - std::max<qint64>(0, *onset - line.startMs - kBlockMs)));
    }
    const auto stage = [](const char *name, const QList<double> &values) {
        std::printf("%-44s median %6.0f ms  p90 %6.0f ms  (%lld)\n", name, percentile(values, 0.5),
            percentile(values, 0.9), static_cast<long long>(values.size()));
    };
    std::printf("\nServer options: %s\n", qPrintable(serverOptions.join(u' ')));
    std::printf("Fake latencies: speech-to-text %d ms, first token %d ms, then a token every %d ms\n",
        latencies.sttMs, latencies.llmFirstMs, latencies.llmTokenMs);
    // The delay of the audio path alone (playback, capture, one block, the
    // socket): how late the service hears speech begin.
    stage("First word to \"speaking\" (all lines)", onsetToSpeaking);
    std::printf("From the last word of %d questions:\n", questions);
    stage("  to \"pausing\"", toPausing);
    stage("  to \"question_detected\"", toQuestion);
    stage("  to the first \"llm_token\"", toToken);
    stage("  to the first answer text shown", toShown);
    stage("  shown, less the fakes' own latencies", toShownOverhead);
    stage("  ... and less the playback's buffer", toShownCorrected);
    std::printf("Questions cut early: %d; not answered: %d; statements answered: %d; interim lines: %d\n",
        cutEarly, missed, statementsAnswered, interimLines);
    std::printf("Speech-to-text requests: %d (%d broken off), %.2f per line over %lld lines\n",
        counts.sttRequests, counts.sttAborted, double(counts.sttRequests) / double(lines.size()),
        static_cast<long long>(lines.size()));
    std::printf("Model requests: %d (%d broken off), %.2f per question over %d questions\n",
        counts.llmRequests, counts.llmAborted, double(counts.llmRequests) / double(std::max(questions, 1)),
        questions);
    session.dispose();
    return 0;
}
