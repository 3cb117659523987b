// How the per-channel voice activity detector cuts a stream of frames into
// utterances: pauses shorter than the hang-over keep one utterance, short
// blips are noise, monologues are cut, and the audio handed on is complete.

#include "server/realtime/QuestionDetector.h"
#include "speech/VoiceActivityDetector.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace lumivale;
using namespace lumivale::server;
using speech::VoiceActivityDetector;
using speech::VoiceActivitySettings;
using Change = VoiceActivityDetector::Change;

namespace {

// At 16 kHz mono 2048 samples last 2048 / 16000 = 0.128 s, and at two bytes a sample a frame is
// 4096 bytes. The frame counts in the rows below rest on this length.
constexpr int kFrameSamples = 2048; // 128 ms, as the client sends

// Makes a sine tone as little-endian 16-bit samples, loud at a peak of 6000 or quiet at 40. The
// salt raises the pitch by that many hertz from 220, so frames with different salts differ in
// content and a lost, repeated or swapped frame shows up in a byte comparison.
QByteArray frame(bool loud, int salt = 0)
{
    // The buffer may start uninitialized because the loop writes both bytes of every sample.
    QByteArray pcm(kFrameSamples * 2, Qt::Uninitialized);
    for (int i = 0; i < kFrameSamples; ++i) {
        const double amplitude = loud ? 6000.0 : 40.0;
        const auto sample = qint16(amplitude * std::sin(2 * M_PI * (220 + salt) * i / 16000.0));
        qToLittleEndian(sample, pcm.data() + 2 * i);
    }
    return pcm;
}

} // namespace

class TestVoiceActivity : public QObject {
    Q_OBJECT

private slots:
    void changes_data()
    {
        QTest::addColumn<QString>("pattern"); // S speech frame, . quiet frame (128 ms each)
        QTest::addColumn<QList<Change>>("expected");
        // Length of the last utterance in frames, summed as quiet frame before onset + speech +
        // pauses; 0 where no utterance is handed on.
        QTest::addColumn<int>("utteranceFrames");

        // Hang-over 800 ms = 6.25 frames: the 7th quiet frame ends it.
        QTest::newRow("one utterance, frame before onset kept")
            << QStringLiteral("..SSS.......")
            << QList<Change> { Change::SpeechStarted, Change::PauseStarted, Change::UtteranceEnded }
            << 1 + 3 + 7;
        // Five quiet frames are 640 ms, under the 800 ms, so speech resumes and the pause stays
        // inside the audio. Nothing precedes the first loud frame, so no lead-in frame is counted:
        // 2 + 5 + 2 + 7 = 16.
        QTest::newRow("pause shorter than the hang-over")
            << QStringLiteral("SS.....SS.......")
            << QList<Change> { Change::SpeechStarted, Change::PauseStarted, Change::SpeechResumed,
                   Change::PauseStarted, Change::UtteranceEnded }
            << 2 + 5 + 2 + 7;
        QTest::newRow("a single loud frame is noise")
            << QStringLiteral(".S.......")
            << QList<Change> { Change::SpeechStarted, Change::PauseStarted, Change::NoiseDiscarded } << 0;
        QTest::newRow("silence only") << QStringLiteral("..........") << QList<Change> {} << 0;
        // Of the eight quiet frames in the middle, seven end the first utterance and the eighth
        // becomes the lead-in of the second, which makes 1 + 2 + 7 = 10 frames.
        QTest::newRow("two utterances")
            << QStringLiteral("SS........SS.......")
            << QList<Change> { Change::SpeechStarted, Change::PauseStarted, Change::UtteranceEnded,
                   Change::SpeechStarted, Change::PauseStarted, Change::UtteranceEnded }
            << 1 + 2 + 7;
    }

    void changes()
    {
        QFETCH(QString, pattern);
        QFETCH(QList<Change>, expected);
        QFETCH(int, utteranceFrames);
        VoiceActivityDetector detector;
        QList<Change> changes;
        QByteArray lastUtterance;
        QByteArray expectedAudio;
        QList<QByteArray> fed;
        qsizetype endedAt = 0;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            // The index serves as salt, so each frame of a pattern has its own pitch.
            fed.append(frame(pattern.at(i) == u'S', int(i)));
            const Change change = detector.feed(fed.last().constData(), fed.last().size());
            if (change == Change::None)
                continue;
            changes.append(change);
            if (change == Change::UtteranceEnded) {
                // Taken as soon as the end is reported; with two utterances the later one
                // overwrites the earlier, so the audio checks below concern the last.
                lastUtterance = detector.takeUtterance();
                endedAt = fed.size();
            }
        }
        // The audio handed on is exactly the last frames fed, in order.
        for (qsizetype f = endedAt - utteranceFrames; f < endedAt; ++f)
            expectedAudio += fed.at(f);
        QCOMPARE(changes, expected);
        QCOMPARE(lastUtterance.size(), qsizetype(utteranceFrames) * kFrameSamples * 2);
        QVERIFY(lastUtterance == expectedAudio);
    }

    void monologueIsCutAtTheLimit()
    {
        VoiceActivitySettings settings;
        // Eight frames are 1024 ms, the first multiple of 128 ms to reach 1000.
        settings.maxUtteranceMs = 1000; // 7.8 frames: the 8th frame cuts
        VoiceActivityDetector detector(settings);
        const QByteArray loud = frame(true);
        QList<Change> changes;
        for (int i = 0; i < 10; ++i)
            changes.append(detector.feed(loud.constData(), loud.size()));
        QCOMPARE(changes.at(0), Change::SpeechStarted);
        QCOMPARE(changes.at(7), Change::UtteranceEnded);
        // Two more frames were fed after the cut, yet the finished utterance is still whole: a new
        // one starting must not disturb audio that has not been taken.
        QCOMPARE(detector.takeUtterance().size(), 8 * loud.size());
        QCOMPARE(changes.at(8), Change::SpeechStarted);
    }

    void oddAndEmptyFramesAreHarmless()
    {
        VoiceActivityDetector detector;
        QCOMPARE(detector.feed("", 0), Change::None);
        QCOMPARE(detector.feed("\x01", 1), Change::None);
        // The extra byte makes the length odd, 4097. The whole samples before it must still count
        // as speech, and the two short feeds before must not have upset the detector.
        const QByteArray loud = frame(true) + 'x';
        QCOMPARE(detector.feed(loud.constData(), loud.size()), Change::SpeechStarted);
    }

    void questionDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("question");
        QTest::newRow("question mark") << QStringLiteral("You worked at Acme?") << true;
        QTest::newRow("question word") << QStringLiteral("Tell me about yourself.") << true;
        QTest::newRow("question word, any case") << QStringLiteral("HOW would you scale it") << true;
        QTest::newRow("contraction") << QStringLiteral("What's your biggest weakness") << true;
        QTest::newRow("statement") << QStringLiteral("So that was the last project.") << false;
        // "Canada" begins with "Can" and "Whatever" with "What", so these rows fail if question
        // words are matched as prefixes and not as whole words. "What's" above must still count.
        QTest::newRow("word that only starts like one")
            << QStringLiteral("Canada is where we are based.") << false;
        QTest::newRow("whatever") << QStringLiteral("Whatever works for you.") << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
    }

    void questionDetection()
    {
        QFETCH(QString, text);
        QFETCH(bool, question);
        QCOMPARE(looksLikeQuestion(text), question);
    }
};

QTEST_GUILESS_MAIN(TestVoiceActivity)
#include "tst_voiceactivity.moc"
