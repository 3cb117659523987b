#pragma once

// The interviewer's lines of the turn benchmark, spoken by espeak-ng and laid
// end to end with silence between them, with what the benchmark must know of
// each: where its last word ends in the audio and which words have been said
// by any moment (so the fake speech-to-text can answer with the words heard
// so far, as a real recogniser would).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace lumivale::bench {

constexpr int kRate = 16000;
constexpr int kSamplesPerMs = kRate / 1000;

struct Line {
    QStringList parts; // spoken one after the other, pauseMs apart
    int pauseMs = 0;
    bool question = false;
    QString kind; // how it is reported
};

inline QList<Line> benchmarkLines()
{
    return {
        { { "Why do you want this job?" }, 0, true, "short question" },
        { { "What is your biggest strength?" }, 0, true, "short question" },
        { { "How do you handle stress?" }, 0, true, "short question" },
        { { "Tell me about yourself." }, 0, true, "short question" },
        { { "Can you explain dependency injection?" }, 0, true, "short question" },
        { { "Can you walk me through a project where you had to make a difficult technical trade-off under a "
            "tight deadline?" },
            0, true, "long question" },
        { { "How would you design a rate limiter for a public API that serves millions of requests a day?" },
            0, true, "long question" },
        { { "What would you change about the way your last team ran its code reviews, and why?" }, 0, true,
            "long question" },
        { { "What would you do if", "the database went down during a release?" }, 500, true,
            "question, mid-sentence pause" },
        { { "How do you handle disagreements with", "your manager about priorities?" }, 450, true,
            "question, mid-sentence pause" },
        { { "Tell me about a time when", "you had to learn something quickly." }, 600, true,
            "question, mid-sentence pause" },
        { { "Can you walk me through", "the architecture of your last system?" }, 550, true,
            "question, mid-sentence pause" },
        { { "Which database would you pick", "for a write-heavy workload?" }, 500, true,
            "question, mid-sentence pause" },
        { { "I looked at your last project.", "What was the hardest bug you fixed?" }, 500, true,
            "question, mid-sentence pause" },
        { { "Could you describe", "how you would test a distributed cache?" }, 450, true,
            "question, mid-sentence pause" },
        { { "So, um, what made you choose Rust over Go?" }, 0, true, "question with fillers" },
        { { "I worked at a bank for three years." }, 0, false, "short statement" },
        { { "That sounds great." }, 0, false, "short statement" },
        { { "Okay, thanks." }, 0, false, "short statement" },
        { { "Our team builds the payment platform that handles card transactions for about forty "
            "countries." },
            0, false, "long statement" },
        { { "I read your resume", "and your work on search looked interesting." }, 500, false,
            "statement, mid-sentence pause" },
        { { "I was thinking about the scaling work, so, um" }, 0, false, "trails off" },
        { { "We could start with the system design part, and" }, 0, false, "trails off" },
        { { "Let me see, uh" }, 0, false, "trails off" },
    };
}

// One line as laid out in the whole recording.
struct SpokenLine {
    Line line;
    qint64 startMs = 0; // where its audio begins in the recording
    qint64 lastWordMs = 0; // where its last word ends, from the recording's start
    qint64 nextStartMs = 0; // where the next line begins (or the recording ends)
    // Each word (as written) and where it ends, from the recording's start.
    QList<std::pair<QString, qint64>> words;

    QString fullText() const { return line.parts.join(u' '); }
    // The words said by `ms` (from the recording's start), as a recogniser
    // would give them.
    QString heardBy(qint64 ms) const
    {
        QStringList heard;
        for (const auto &[word, end] : words) {
            if (end > ms)
                break;
            heard.append(word);
        }
        return heard.size() == words.size() ? fullText() : heard.join(u' ');
    }
};

inline qint16 sampleAt(const QByteArray &pcm, qsizetype index)
{
    return qFromLittleEndian<qint16>(pcm.constData() + 2 * index);
}

// [first, last) milliseconds of the voiced part of the PCM (10 ms windows).
inline std::pair<qint64, qint64> voicedSpan(const QByteArray &pcm)
{
    const qsizetype window = 10 * kSamplesPerMs;
    const qsizetype windows = pcm.size() / 2 / window;
    qint64 first = -1, last = -1;
    for (qsizetype w = 0; w < windows; ++w) {
        double sum = 0;
        for (qsizetype i = 0; i < window; ++i) {
            const double s = sampleAt(pcm, w * window + i);
            sum += s * s;
        }
        if (std::sqrt(sum / double(window)) >= 300) {
            if (first < 0)
                first = w * 10;
            last = (w + 1) * 10;
        }
    }
    return { std::max<qint64>(first, 0), std::max<qint64>(last, 0) };
}

inline QByteArray silenceMs(int ms)
{
    return QByteArray(qsizetype(ms) * kSamplesPerMs * 2, '\0');
}

inline QByteArray wavFile(const QByteArray &pcm)
{
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    return wav + pcm;
}

// espeak-ng's speech for one text, as 16 kHz 16-bit mono PCM; empty on failure.
inline QByteArray speak(const QString &text, const QTemporaryDir &dir)
{
    const QString wav = dir.filePath(QStringLiteral("part.wav"));
    const QString raw = dir.filePath(QStringLiteral("part.raw"));
    if (QProcess::execute(QStringLiteral("espeak-ng"), { "-w", wav, text }) != 0)
        return {};
    if (QProcess::execute(QStringLiteral("sox"),
            { wav, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", raw })
        != 0)
        return {};
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// All lines one after the other, each followed by gapMs of silence. Empty
// recording on failure.
inline QByteArray record(QList<SpokenLine> &spoken, const QList<Line> &lines, int gapMs)
{
    QTemporaryDir dir;
    QByteArray pcm = silenceMs(1000);
    for (const Line &line : lines) {
        SpokenLine s { line, pcm.size() / 2 / kSamplesPerMs, 0, 0, {} };
        for (qsizetype p = 0; p < line.parts.size(); ++p) {
            QByteArray part = speak(line.parts[p], dir);
            if (part.isEmpty())
                return {};
            const auto [first, last] = voicedSpan(part);
            // Only the voiced part: the pause between parts is the one asked for.
            part = part.mid(first * kSamplesPerMs * 2, (last - first) * kSamplesPerMs * 2);
            const qint64 at = pcm.size() / 2 / kSamplesPerMs;
            const QStringList words = line.parts[p].split(u' ', Qt::SkipEmptyParts);
            const qsizetype letters = line.parts[p].size();
            qsizetype upTo = 0;
            for (const QString &word : words) {
                upTo += word.size() + 1;
                s.words.append({ word, at + (last - first) * std::min(upTo, letters) / letters });
            }
            pcm += part;
            s.lastWordMs = pcm.size() / 2 / kSamplesPerMs;
            if (p + 1 < line.parts.size())
                pcm += silenceMs(line.pauseMs);
        }
        pcm += silenceMs(gapMs);
        spoken.append(s);
    }
    for (qsizetype i = 0; i < spoken.size(); ++i)
        spoken[i].nextStartMs
            = i + 1 < spoken.size() ? spoken[i + 1].startMs : pcm.size() / 2 / kSamplesPerMs;
    return pcm;
}

} // namespace lumivale::bench
