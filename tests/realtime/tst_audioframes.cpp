#include "client/audio/BlockSplitter.h"
#include "client/audio/LevelAnalyser.h"
#include "client/audio/LevelMeter.h"
#include "client/audio/SampleConversion.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <numbers>

using namespace lumivale::audio;

namespace {
QVector<float> ramp(int n)
{
    QVector<float> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = float(i) / float(n);
    return samples;
}

QVector<float> sine(int n, double frequency, double amplitude, int rate = wireSampleRate)
{
    QVector<float> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    return samples;
}
} // namespace

class TestAudioFrames : public QObject {
    Q_OBJECT

private slots:
    void convertsFloatSamples_data()
    {
        QTest::addColumn<float>("sample");
        QTest::addColumn<int>("expected");
        QTest::newRow("-1.0 reaches the negative end") << -1.0f << -32768;
        QTest::newRow("-0.5 scales by 32768") << -0.5f << -16384;
        QTest::newRow("0") << 0.0f << 0;
        QTest::newRow("0.5 scales by 32767 and truncates") << 0.5f << 16383;
        QTest::newRow("1.0") << 1.0f << 32767;
        QTest::newRow("1.5 is clamped") << 1.5f << 32767;
        QTest::newRow("-7 is clamped") << -7.0f << -32768;
        QTest::newRow("-0.00002 truncates toward zero") << -0.00002f << 0;
        QTest::newRow("NaN is silence") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void convertsFloatSamples()
    {
        QFETCH(float, sample);
        QFETCH(int, expected);
        QCOMPARE(int(toInt16(sample)), expected);
    }

    void resamplesEachBlockToTheWireRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("length");
        QTest::newRow("48 kHz keeps every third sample") << 48000 << 683;
        QTest::newRow("44.1 kHz rounds its length") << 44100 << 743;
        QTest::newRow("16 kHz passes unchanged") << 16000 << 2048;
    }
    void resamplesEachBlockToTheWireRate()
    {
        QFETCH(int, rate);
        QFETCH(int, length);
        const QVector<float> input = ramp(blockSize);
        const QVector<float> output = resampleToWireRate(input, rate);
        QCOMPARE(output.size(), length);
        const double ratio = double(rate) / wireSampleRate;
        for (int o = 0; o < output.size(); ++o) {
            const double position = o * ratio;
            const auto i = int(position);
            const float next = i + 1 < input.size() ? input[i + 1] : input[i];
            QVERIFY2(std::abs(output[o] - (input[i] + float(position - i) * (next - input[i]))) < 1e-6f,
                qPrintable(QString::number(o)));
        }
    }

    void theLast48kHzSampleComesFromInput2046()
    {
        QVector<float> input(blockSize, 0.0f);
        input[2046] = 0.75f;
        input[2047] = -0.75f;
        const QVector<float> output = resampleToWireRate(input, 48000);
        QCOMPARE(output.last(), 0.75f);
    }

    void framesCarryTheChannelThenLittleEndianSamples()
    {
        const QVector<float> samples = sine(blockSize, 440, 0.5);
        const QByteArray frame = frameFromBlock(2, samples, wireSampleRate);
        QCOMPARE(frame.size(), 4097);
        QCOMPARE(quint8(frame[0]), quint8(2));
        for (int i = 0; i < samples.size(); i += 97)
            QCOMPARE(qFromLittleEndian<qint16>(frame.constData() + 1 + 2 * i), toInt16(samples[i]));
        QCOMPARE(frameFromBlock(1, ramp(blockSize), 48000).size(), 1 + 2 * 683);
    }

    void splitsAStreamIntoWholeBlocksInOrder()
    {
        QList<QVector<float>> blocks;
        BlockSplitter splitter([&blocks](const QVector<float> &block) { blocks.append(block); });
        const QVector<float> stream = ramp(3 * blockSize + 5);
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype piece = std::min<qsizetype>(stream.size() - at, 700 + at % 311);
            splitter.push(std::span<const float>(stream.constData() + at, size_t(piece)));
            at += piece;
        }
        QCOMPARE(blocks.size(), 3);
        for (int b = 0; b < 3; ++b)
            QCOMPARE(blocks[b], stream.mid(b * blockSize, blockSize));
    }

    void analyserReadsSilenceAsZeroAndSpeechAsLevel()
    {
        LevelAnalyser analyser;
        QCOMPARE(analyser.measure(), 0.0);
        analyser.feed(LevelAnalyser::Input::Microphone, sine(blockSize, 440, 0.3));
        analyser.measure();
        const double loud = analyser.measure();
        QVERIFY2(loud > LevelMeter::speakingThreshold && loud <= 1.0, qPrintable(QString::number(loud)));
        // A quiet hiss stays well below the speaking threshold.
        analyser.feed(LevelAnalyser::Input::Microphone, sine(blockSize, 440, 0.0001));
        for (int i = 0; i < 20; ++i)
            analyser.measure();
        QVERIFY(analyser.measure() < LevelMeter::speakingThreshold);
    }

    void analyserMixesTheMeetingIntoTheMicrophone()
    {
        LevelAnalyser analyser;
        analyser.feed(LevelAnalyser::Input::Meeting, sine(blockSize, 300, 0.3));
        analyser.measure();
        QVERIFY(analyser.measure() > LevelMeter::speakingThreshold);
        analyser.silence(LevelAnalyser::Input::Meeting);
        for (int i = 0; i < 40; ++i)
            analyser.measure();
        QCOMPARE(analyser.measure(), 0.0);
    }

    void publishesOnlyMeaningfulLevelChanges_data()
    {
        QTest::addColumn<double>("lastPublished");
        QTest::addColumn<double>("measured");
        QTest::addColumn<bool>("published");
        QTest::newRow("0.35 after 0.30 is too small a step") << 0.30 << 0.35 << false;
        QTest::newRow("0.37 after 0.30") << 0.30 << 0.37 << true;
        QTest::newRow("0.23 after 0.30") << 0.30 << 0.23 << true;
        QTest::newRow("a fall to 0 from 0.01") << 0.01 << 0.0 << true;
        QTest::newRow("0 after 0") << 0.0 << 0.0 << false;
    }
    void publishesOnlyMeaningfulLevelChanges()
    {
        QFETCH(double, lastPublished);
        QFETCH(double, measured);
        QFETCH(bool, published);
        QCOMPARE(LevelMeter::shouldPublish(measured, lastPublished), published);
    }

    void speakingHangsOverAfterTheLastLoudMeasurement()
    {
        LevelMeter meter;
        QSignalSpy speaking(&meter, &LevelMeter::speakingChanged);
        meter.applyMeasurement(0.08);
        QVERIFY(!meter.isSpeaking());
        meter.applyMeasurement(0.09);
        QVERIFY(meter.isSpeaking());
        QElapsedTimer sinceLastLoud;
        meter.applyMeasurement(0.2);
        sinceLastLoud.start();
        QTRY_VERIFY_WITH_TIMEOUT(!meter.isSpeaking(), 3000);
        QVERIFY2(sinceLastLoud.elapsed() >= 380, qPrintable(QString::number(sinceLastLoud.elapsed())));
        QCOMPARE(speaking.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAudioFrames)
#include "tst_audioframes.moc"
