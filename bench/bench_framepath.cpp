#include "bench/ThreadCpuClock.h"
#include "client/audio/SampleConversion.h"

#include <benchmark/benchmark.h>

#include <QVector>

#include <cmath>
#include <numbers>

using namespace lumivale::audio;

namespace {
QVector<float> speechLikeBlock()
{
    QVector<float> block(blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[i] = float(0.4 * std::sin(2 * std::numbers::pi * 220 * i / 48000.0)
            + 0.1 * std::sin(2 * std::numbers::pi * 1330 * i / 48000.0));
    return block;
}

// The whole frame path of one 2048-sample block captured at `rate`:
// resample to 16 kHz (when needed), convert, frame. core_share_pct is the
// CPU time per block against the block's duration: the share of one core
// that one channel costs in real time.
void framePath(benchmark::State &state, int rate)
{
    const QVector<float> block = speechLikeBlock();
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) {
        QByteArray frame = frameFromBlock(1, block, rate);
        benchmark::DoNotOptimize(frame.data());
    }
    const double cpuPerBlock = (threadCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["core_share_pct"] = 100.0 * cpuPerBlock / (double(blockSize) / rate);
}
BENCHMARK_CAPTURE(framePath, device_at_48kHz, 48000);
BENCHMARK_CAPTURE(framePath, device_at_16kHz, 16000);
} // namespace

BENCHMARK_MAIN();
