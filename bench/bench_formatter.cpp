#include "formatting/AnswerBlockModel.h"
#include "formatting/AnswerFormatter.h"

#include "bench/ThreadCpuClock.h"
#include "tests/support/AnswerFixtures.h"

#include <benchmark/benchmark.h>

using namespace lumivale::formatting;

// A 4,000-token answer (STAR cards, lists, headings, two code fences) streamed the way
// the live session refreshes the answer panel.
namespace {

const QStringList &answerTokens()
{
    static const QStringList tokens = answer_fixtures::splitIntoTokens(
        answer_fixtures::read(QStringLiteral("migration-and-rate-limiter.md")));
    return tokens;
}

QStringList chunksOf(qsizetype tokensPerChunk)
{
    QStringList chunks;
    const QStringList &tokens = answerTokens();
    for (qsizetype i = 0; i < tokens.size(); i += tokensPerChunk)
        chunks.append(tokens.mid(i, tokensPerChunk).join(QString()));
    return chunks;
}

QString firstTokens(qsizetype count)
{
    return answerTokens().first(count).join(QString());
}

// One refresh when the answer has reached range(0) tokens and one more token arrives:
// the mean of the 32 refreshes that end there, since a refresh that finishes a line costs
// more than one inside it. Timed on the thread's CPU clock, as the machine is shared.
constexpr qsizetype refreshWindow = 32;

void atRefreshPoints(benchmark::internal::Benchmark *run)
{
    run->Arg(400)->Arg(4000)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
}

void formatterRefreshAt(benchmark::State &state)
{
    const qsizetype end = state.range(0);
    const QString before = firstTokens(end - refreshWindow);
    const QStringList window = answerTokens().mid(end - refreshWindow, refreshWindow);
    for (auto _ : state) {
        AnswerFormatter formatter;
        formatter.append(before);
        const double start = threadCpuSeconds();
        for (const QString &token : window)
            formatter.append(token);
        benchmark::DoNotOptimize(formatter.blocks().constData());
        state.SetIterationTime((threadCpuSeconds() - start) / refreshWindow);
    }
}
BENCHMARK(formatterRefreshAt)->Apply(atRefreshPoints);

// The same through the list model, as the answer panel sees it: the whole answer text is
// set, found to extend the previous one, and the changed rows are signalled.
void modelRefreshAt(benchmark::State &state)
{
    const qsizetype end = state.range(0);
    const QString before = firstTokens(end - refreshWindow);
    QStringList texts;
    for (qsizetype count = end - refreshWindow + 1; count <= end; ++count)
        texts.append(firstTokens(count));
    for (auto _ : state) {
        AnswerBlockModel model;
        model.setText(before);
        const double start = threadCpuSeconds();
        for (const QString &text : texts)
            model.setText(text);
        state.SetIterationTime((threadCpuSeconds() - start) / refreshWindow);
    }
}
BENCHMARK(modelRefreshAt)->Apply(atRefreshPoints);

void wholeParse(benchmark::State &state)
{
    const QString text = firstTokens(answerTokens().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(AnswerFormatter::format(text).constData());
}
BENCHMARK(wholeParse)->Unit(benchmark::kMicrosecond);

// The whole answer streamed with one refresh per chunk of range(0) tokens: 1 is the worst
// case, 4 about one 35 ms refresh of a fast model.
void streamedByChunks(benchmark::State &state)
{
    const QStringList chunks = chunksOf(state.range(0));
    for (auto _ : state) {
        AnswerFormatter formatter;
        for (const QString &chunk : chunks)
            formatter.append(chunk);
        benchmark::DoNotOptimize(formatter.blocks().constData());
    }
    state.counters["refreshes"] = double(chunks.size());
}
BENCHMARK(streamedByChunks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void modelStreamedByChunks(benchmark::State &state)
{
    const QStringList chunks = chunksOf(state.range(0));
    for (auto _ : state) {
        AnswerBlockModel model;
        QString text;
        for (const QString &chunk : chunks)
            model.setText(text += chunk);
    }
}
BENCHMARK(modelStreamedByChunks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
