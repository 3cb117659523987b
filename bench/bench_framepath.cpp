#include "bench/QtBenchmarkMain.h"
#include "bench/ThreadCpuClock.h"
#include "client/audio/LiveAudio.h"

#include <benchmark/benchmark.h>

#include <QVector>

#include <cmath>
#include <numbers>

using namespace lumivale::audio;

namespace {
QVector<float> speechLikeBlock(int rate)
{
    QVector<float> block(blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[i] = float(0.4 * std::sin(2 * std::numbers::pi * 220 * i / rate)
            + 0.1 * std::sin(2 * std::numbers::pi * 1330 * i / rate));
    return block;
}

// A microphone that hands over the blocks the benchmark gives it.
class BenchMicrophone : public AudioBlockSource {
public:
    lumivale::Status start() override { return {}; }
    void stop() override { }
    void setMuted(bool) override { }
    bool isLive() const override { return true; }
    void deliver(const QVector<float> &block, int rate) { emit blockCaptured(block, rate); }
};

// The product's frame path of one 2048-sample block captured at `rate`, as
// the live session runs it: the source's signal, resampling to 16 kHz (when
// needed), the level meter's feed, conversion and framing, the hand-over to
// the socket. core_share_pct is the CPU time per block against the block's
// duration: the share of one core that one channel costs in real time.
void framePath(benchmark::State &state, int rate)
{
    BenchMicrophone *microphone = nullptr;
    AudioBackends backends;
    backends.openMicrophone = [&microphone]() -> std::unique_ptr<AudioBlockSource> {
        auto source = std::make_unique<BenchMicrophone>();
        microphone = source.get();
        return source;
    };
    qsizetype bytesSent = 0;
    LiveAudio audio(std::move(backends),
        { [] { return true; }, [&bytesSent](const QByteArray &frame) { bytesSent += frame.size(); } });
    audio.start(QStringLiteral("English"));

    const QVector<float> block = speechLikeBlock(rate);
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
        microphone->deliver(block, rate);
    const double cpuPerBlock = (threadCpuSeconds() - cpuStart) / double(state.iterations());
    benchmark::DoNotOptimize(bytesSent);
    state.counters["core_share_pct"] = 100.0 * cpuPerBlock / (double(blockSize) / rate);
    audio.stop();
}
BENCHMARK_CAPTURE(framePath, device_at_48kHz, 48000);
BENCHMARK_CAPTURE(framePath, device_at_44_1kHz, 44100);
BENCHMARK_CAPTURE(framePath, device_at_16kHz, 16000);
} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksInQtApplication(argc, argv);
}
