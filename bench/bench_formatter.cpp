#include "formatting/AnswerBlockModel.h"
#include "formatting/AnswerFormatter.h"

#include "bench/ThreadCpuClock.h"
#include "tests/support/AnswerFixtures.h"

#include <benchmark/benchmark.h>

using namespace lumivale::formatting;

// A 4,000-token answer (STAR cards, lists, headings, two code fences) streamed the way
// the live session refreshes the answer panel. Goals: one refresh at 4,000 tokens costs at
// most twice one at 400, and the whole answer streamed one token per refresh at most three
// times one full parse (wholeParse).
//
// At every refresh the live engine hands the panel's model (AnswerBlockModel::append) the
// tokens since the last one, as a text of their own, which the model passes on to the
// formatter: the model* lines measure that path, the formatter* and streamed* lines the
// formatter alone, fed views into one answer text.
namespace {

const QString &answerText()
{
    static const QString text = answer_fixtures::read(QStringLiteral("migration-and-rate-limiter.md"));
    return text;
}

// Where each token of the answer ends.
const QList<qsizetype> &tokenEnds()
{
    static const QList<qsizetype> ends = [] {
        QList<qsizetype> ends;
        qsizetype end = 0;
        for (const QString &token : answer_fixtures::splitIntoTokens(answerText()))
            ends.append(end += token.size());
        return ends;
    }();
    return ends;
}

// The answer's length after each refresh of `tokensPerChunk` tokens.
QList<qsizetype> chunkEnds(qsizetype tokensPerChunk)
{
    const QList<qsizetype> &ends = tokenEnds();
    QList<qsizetype> chunks;
    for (qsizetype i = tokensPerChunk - 1; i < ends.size(); i += tokensPerChunk)
        chunks.append(ends[i]);
    if (chunks.isEmpty() || chunks.last() != ends.last())
        chunks.append(ends.last());
    return chunks;
}

QStringView piece(qsizetype from, qsizetype to)
{
    return QStringView(answerText()).sliced(from, to - from);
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
    const QList<qsizetype> ends = tokenEnds().mid(state.range(0) - refreshWindow - 1, refreshWindow + 1);
    for (auto _ : state) {
        AnswerFormatter formatter;
        formatter.append(piece(0, ends.first()));
        const double start = threadCpuSeconds();
        for (qsizetype i = 1; i < ends.size(); ++i)
            formatter.append(piece(ends[i - 1], ends[i]));
        benchmark::DoNotOptimize(formatter.blocks().constData());
        state.SetIterationTime((threadCpuSeconds() - start) / refreshWindow);
    }
}
BENCHMARK(formatterRefreshAt)->Apply(atRefreshPoints);

// The same through the list model, as the answer panel sees it: the new token is appended
// and the changed rows are signalled.
void modelRefreshAt(benchmark::State &state)
{
    const QList<qsizetype> ends = tokenEnds().mid(state.range(0) - refreshWindow - 1, refreshWindow + 1);
    const QString before = piece(0, ends.first()).toString();
    QStringList tokens;
    for (qsizetype i = 1; i < ends.size(); ++i)
        tokens.append(piece(ends[i - 1], ends[i]).toString());
    for (auto _ : state) {
        AnswerBlockModel model;
        model.reset(before);
        const double start = threadCpuSeconds();
        for (const QString &token : std::as_const(tokens))
            model.append(token);
        state.SetIterationTime((threadCpuSeconds() - start) / refreshWindow);
    }
}
BENCHMARK(modelRefreshAt)->Apply(atRefreshPoints);

void wholeParse(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AnswerFormatter::format(answerText()).constData());
}
BENCHMARK(wholeParse)->Unit(benchmark::kMicrosecond);

// The whole answer streamed with one refresh per chunk of range(0) tokens: 1 is the worst
// case, 4 about one 35 ms refresh of a fast model.
void streamedByChunks(benchmark::State &state)
{
    const QList<qsizetype> ends = chunkEnds(state.range(0));
    for (auto _ : state) {
        AnswerFormatter formatter;
        qsizetype from = 0;
        for (const qsizetype end : ends) {
            formatter.append(piece(from, end));
            from = end;
        }
        benchmark::DoNotOptimize(formatter.blocks().constData());
    }
    state.counters["refreshes"] = double(ends.size());
}
BENCHMARK(streamedByChunks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// The same through the model, each chunk appended as a text of its own.
void modelStreamedByChunks(benchmark::State &state)
{
    const QList<qsizetype> ends = chunkEnds(state.range(0));
    QStringList chunks;
    qsizetype from = 0;
    for (const qsizetype end : ends) {
        chunks.append(piece(from, end).toString());
        from = end;
    }
    for (auto _ : state) {
        AnswerBlockModel model;
        for (const QString &chunk : std::as_const(chunks))
            model.append(chunk);
    }
}
BENCHMARK(modelStreamedByChunks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
