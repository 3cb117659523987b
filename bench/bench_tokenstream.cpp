/*
 * Measures what a fast answer costs the thread that receives it. Each iteration builds a fresh
 * session and opens a question, then a timer feeds it encoded tokens until the time is up, and an
 * end message closes the answer. CPU time is read on that same thread around the whole span.
 */
#include "bench/QtBenchmarkMain.h"
#include "bench/ThreadCpuClock.h"
#include "client/realtime/RealAudioSession.h"
#include "client/storage/LocalStorage.h"
#include "protocol/RealtimeMessages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

using lumivale::realtime::RealAudioSession;

namespace {
// The engine's answer path fed as the socket would feed it, paced at
// 5,000 tokens a second for two seconds of wall time with the event loop
// (and so the 35 ms display refresh) running. Reports the share of one core
// the GUI thread spent on it.
void sustainedTokenStream(benchmark::State &state)
{
    constexpr int tokensPerSecond = 5000;
    constexpr int tickMs = 2;
    constexpr int durationMs = 2000;
    QTemporaryDir dir;
    lumivale::LocalStorage storage(dir.filePath(QStringLiteral("local.json")));
    namespace protocol = lumivale::protocol;
    // Encoded once, ahead of the loop, so building the message stays out of the figures.
    const QString tokenMessage = protocol::encode(protocol::LlmToken { QStringLiteral(" word") });

    for (auto _ : state) {
        RealAudioSession session({}, { storage, {}, {} });
        int refreshes = 0;
        QObject::connect(&session, &RealAudioSession::fullAnswerChanged, [&refreshes] { ++refreshes; });
        session.handleMessage(
            protocol::encode(protocol::QuestionDetected { QStringLiteral("Explain the design"), {} }));

        qint64 sent = 0;
        QElapsedTimer wall;
        QTimer pacer;
        pacer.setTimerType(Qt::PreciseTimer);
        pacer.setInterval(tickMs);
        QObject::connect(&pacer, &QTimer::timeout, [&] {
            // Counts from elapsed time, not ticks, so a late tick catches up: 10 tokens are due at
            // 2 ms, and if the next tick comes at 7 ms, 35 are due and 25 are sent.
            const qint64 due = wall.elapsed() * tokensPerSecond / 1000;
            for (; sent < due; ++sent)
                session.handleMessage(tokenMessage);
            if (wall.elapsed() >= durationMs)
                QCoreApplication::exit();
        });
        const double cpuStart = threadCpuSeconds();
        wall.start();
        pacer.start();
        // The application object outlives each exec(), so the next iteration can enter the loop
        // again.
        QCoreApplication::exec();
        session.handleMessage(protocol::encode(protocol::LlmEnd {}));
        const double cpu = threadCpuSeconds() - cpuStart;
        state.SetIterationTime(double(wall.elapsed()) / 1000);
        state.counters["tokens"] = double(sent);
        state.counters["refreshes"] = refreshes;
        // 0.1 s of CPU over 2 s gives 5. Counters are assigned, not summed, so the last
        // iteration's values remain.
        state.counters["cpu_share_pct"] = 100.0 * cpu / (double(wall.elapsed()) / 1000);
        state.counters["answer_chars"] = double(session.fullAnswer().size());
    }
}
BENCHMARK(sustainedTokenStream)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksInQtApplication(argc, argv);
}
