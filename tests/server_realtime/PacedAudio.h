#pragma once

// Synthetic speech (a tone at a speaking level) and silence, 16 kHz 16-bit
// mono, fed at the pace it would be spoken, 32 ms at a time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>

namespace paced {

constexpr int kRate = 16000;

inline QByteArray tone(int ms)
{
    QByteArray pcm(qsizetype(ms) * kRate / 1000 * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate)), pcm.data() + 2 * i);
    return pcm;
}

inline QByteArray quiet(int ms)
{
    return QByteArray(qsizetype(ms) * kRate / 1000 * 2, '\0');
}

// Speech and pauses in turn, starting with speech: {600, 400, 700} is 600 ms
// of speech, a 400 ms pause, then 700 ms of speech.
inline QByteArray speech(const QList<int> &segments)
{
    QByteArray pcm;
    for (qsizetype i = 0; i < segments.size(); ++i)
        pcm += i % 2 == 0 ? tone(segments[i]) : quiet(segments[i]);
    return pcm;
}

// Feeds the PCM in 32 ms pieces as the clock reaches them, running the event loop in between.
inline void play(const QByteArray &pcm, const std::function<void(const QByteArray &)> &feed)
{
    constexpr qsizetype kPiece = 32 * kRate / 1000 * 2;
    QElapsedTimer clock;
    clock.start();
    qsizetype fed = 0;
    while (fed < pcm.size()) {
        while (fed < pcm.size() && fed * 1000 / (2 * kRate) <= clock.elapsed()) {
            feed(pcm.mid(fed, kPiece));
            fed += kPiece;
        }
        QTest::qWait(2);
    }
}

} // namespace paced
