/*
 * Checks the audio steps around capture: resampling to the wire rate, cutting a stream into
 * blocks, the spectrum, level measuring and the pacing of batches. The input is synthetic (ramps,
 * sines and seeded noise), so no audio device is needed. Several of these classes carry state from
 * one call to the next, such as filter contents, leftover samples or counts of quiet blocks, so
 * every test builds its own objects and feeds them in stream order. The LevelMeter tests that wait
 * for a pause or for speech to end also need the event loop running.
 */
#include "client/audio/BlockSplitter.h"
#include "client/audio/CapturePacer.h"
#include "client/audio/LevelAnalyser.h"
#include "client/audio/LevelMeter.h"
#include "client/audio/RealSpectrum.h"
#include "client/audio/SampleConversion.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using namespace lumivale::audio;

namespace {
// Rises from 0 to just below 1; ramp(2) is {0, 0.5}. As the values keep rising, lost or reordered
// samples show up in a comparison.
QVector<float> ramp(int n)
{
    QVector<float> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = float(i) / float(n);
    return samples;
}

// The amplitude is the peak, so the RMS is amplitude / sqrt(2). The phase is computed from the
// sample index, so slices of one result join without a jump.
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
    void blocksAtTheWireRatePassUnchanged()
    {
        WireResampler resampler;
        const QVector<float> block = ramp(blockSize);
        // Equal in length as well as in values: at the wire rate nothing is held back in a filter.
        QCOMPARE(resampler.toWireRate(block, wireSampleRate), block);
    }

    // A continuous tone fed block by block at the capture rate, measured on
    // the wire-rate stream once the filter has settled.
    void resamplingFiltersOutWhatTheWireRateCannotCarry_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("minGainDb");
        QTest::addColumn<double>("maxGainDb");
        QTest::newRow("1 kHz at 48 kHz keeps its level") << 48000 << 1000.0 << -0.5 << 0.5;
        QTest::newRow("1 kHz at 44.1 kHz keeps its level") << 44100 << 1000.0 << -0.5 << 0.5;
        // The lower bound of -400 lets complete silence pass: the RMS floor of 1e-20 used below
        // works out at about -391 dB for this amplitude.
        QTest::newRow("12 kHz at 48 kHz is gone") << 48000 << 12000.0 << -400.0 << -50.0;
        QTest::newRow("9 kHz at 44.1 kHz is gone") << 44100 << 9000.0 << -400.0 << -50.0;
    }
    void resamplingFiltersOutWhatTheWireRateCannotCarry()
    {
        QFETCH(int, rate);
        QFETCH(double, frequency);
        QFETCH(double, minGainDb);
        QFETCH(double, maxGainDb);
        constexpr double amplitude = 0.5;
        constexpr int blocks = 24;
        // The tone is made in one piece and then sliced, so its phase runs on across the blocks.
        const QVector<float> input = sine(blocks * blockSize, frequency, amplitude, rate);
        // One resampler serves all blocks, because it keeps filter contents between calls.
        WireResampler resampler;
        QVector<float> output;
        for (int b = 0; b < blocks; ++b)
            output += resampler.toWireRate(input.mid(b * blockSize, blockSize), rate);
        // As long as the input, less what the filter still holds: under one block.
        const double expectedLength = double(input.size()) * wireSampleRate / rate;
        const double oneBlock = double(blockSize) * wireSampleRate / rate;
        // The extra 1 allows for rounding up to a whole sample.
        QVERIFY2(output.size() > expectedLength - oneBlock && output.size() <= expectedLength + 1,
            qPrintable(QString::number(output.size())));

        double sumOfSquares = 0;
        // Skips the first tenth of a second, where the filter is still filling and the level would
        // read wrong.
        const auto settled = output.mid(wireSampleRate / 10);
        for (const float sample : settled)
            sumOfSquares += double(sample) * sample;
        const double rms = std::sqrt(sumOfSquares / double(settled.size()));
        // The level is relative to the input: an output RMS of 0.354 for amplitude 0.5 is 0 dB,
        // and -50 dB is about 1/316 of that. The floor keeps log10 away from zero.
        const double gainDb = 20 * std::log10(std::max(rms, 1e-20) / (amplitude / std::sqrt(2.0)));
        QVERIFY2(gainDb >= minGainDb && gainDb <= maxGainDb, qPrintable(QString::number(gainDb)));
    }

    // Block seams must not click: the stream resampled block by block is the
    // stream resampled in one piece.
    void blockSeamsLeaveNoTrace()
    {
        const QVector<float> input = sine(8 * blockSize, 440, 0.5, 48000);
        WireResampler byBlock;
        QVector<float> pieces;
        for (int b = 0; b < 8; ++b)
            pieces += byBlock.toWireRate(input.mid(b * blockSize, blockSize), 48000);
        WireResampler whole;
        const QVector<float> once = whole.toWireRate(input, 48000);
        // The two runs may hold back different amounts at the end, so only the part both produced
        // is compared.
        const qsizetype common = std::min(pieces.size(), once.size());
        // Without this, an empty output would pass the loop below without a single comparison.
        QVERIFY(common > 4000);
        for (qsizetype i = 0; i < common; ++i)
            QVERIFY2(std::abs(pieces[i] - once[i]) < 1e-5f, qPrintable(QString::number(i)));
    }

    void splitsAStreamIntoWholeBlocksInOrder()
    {
        QList<QVector<float>> blocks;
        BlockSplitter splitter([&blocks](const QVector<float> &block) { blocks.append(block); });
        // Three whole blocks and five samples over; the rest must not come out as a short block.
        const QVector<float> stream = ramp(3 * blockSize + 5);
        for (qsizetype at = 0; at < stream.size();) {
            // Piece sizes vary between 700 and 1010 samples, so pieces and blocks do not line up:
            // the first is 700 and the second 700 + 700 % 311 = 778. The minimum trims the last
            // piece to what is left.
            const qsizetype piece = std::min<qsizetype>(stream.size() - at, 700 + at % 311);
            splitter.push(std::span<const float>(stream.constData() + at, size_t(piece)));
            at += piece;
        }
        QCOMPARE(blocks.size(), 3);
        for (int b = 0; b < 3; ++b)
            QCOMPARE(blocks[b], stream.mid(b * blockSize, blockSize));
    }

    void spectrumMatchesTheDirectTransform_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QVector<float>>("samples");
        // An impulse has magnitude 1 in every bin and differs only in phase, so an error in sign
        // or sample order stands out.
        QVector<float> impulse(8, 0.0f);
        impulse[3] = 1.0f;
        QTest::newRow("an impulse, 8 points") << 8 << impulse;
        // The smallest case can be worked by hand: {0, 0.5} gives the bins 0.5 and -0.5.
        QTest::newRow("a ramp, 2 points") << 2 << ramp(2);
        QTest::newRow("a sine between bins, 256 points") << 256 << sine(256, 1234.5, 0.7);
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        std::mt19937 generator(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        QVector<float> random(256);
        for (float &sample : random)
            sample = noise(generator);
        QTest::newRow("noise, 256 points") << 256 << random;
    }

    // The reference is the plain sum over all samples in double precision, with a negative
    // exponent and no scaling; the transform must follow the same convention.
    void spectrumMatchesTheDirectTransform()
    {
        QFETCH(int, size);
        QFETCH(QVector<float>, samples);
        RealSpectrum spectrum(size);
        // Twice, as the transform reuses its buffers.
        for (int pass = 0; pass < 2; ++pass) {
            const auto bins = spectrum.transform(std::span<const float>(samples.constData(), size_t(size)));
            // Real input makes the upper half of the spectrum a mirror of the lower, so 256
            // samples give 129 bins.
            QCOMPARE(int(bins.size()), size / 2 + 1);
            for (int k = 0; k <= size / 2; ++k) {
                std::complex<double> expected;
                for (int n = 0; n < size; ++n)
                    expected += double(samples[n]) * std::polar(1.0, -2 * std::numbers::pi * k * n / size);
                const std::complex<double> got(bins[size_t(k)]);
                // The tolerance is absolute for small bins and relative for large ones: 1e-4 near
                // zero, 0.01 for a bin of magnitude 99.
                QVERIFY2(std::abs(got - expected) < 1e-4 * (1 + std::abs(expected)),
                    qPrintable(QStringLiteral("bin %1").arg(k)));
            }
        }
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
        // Gives the reading time to come down from the loud tone before it is checked.
        for (int i = 0; i < 20; ++i)
            analyser.measure();
        QVERIFY(analyser.measure() < LevelMeter::speakingThreshold);
    }

    void analyserMixesTheMeetingIntoTheMicrophone()
    {
        LevelAnalyser analyser;
        analyser.feed(LevelAnalyser::Input::Meeting, sine(blockSize, 300, 0.3));
        analyser.measure();
        // The microphone was not fed at all, so the meeting alone has lifted the level.
        QVERIFY(analyser.measure() > LevelMeter::speakingThreshold);
        analyser.silence(LevelAnalyser::Input::Meeting);
        for (int i = 0; i < 40; ++i)
            analyser.measure();
        // QCOMPARE scales its tolerance for doubles with the smaller value, so against 0.0 nothing
        // but an exact zero passes.
        QCOMPARE(analyser.measure(), 0.0);
    }

    void publishesOnlyMeaningfulLevelChanges_data()
    {
        QTest::addColumn<double>("lastPublished");
        QTest::addColumn<double>("measured");
        QTest::addColumn<bool>("published");
        // The step of 0.05 is held back and the step of 0.07 in the next rows is published, in
        // either direction.
        QTest::newRow("0.35 after 0.30 is too small a step") << 0.30 << 0.35 << false;
        QTest::newRow("0.37 after 0.30") << 0.30 << 0.37 << true;
        QTest::newRow("0.23 after 0.30") << 0.30 << 0.23 << true;
        // The step is just 0.01, but a fall to zero is published all the same; otherwise a display
        // would be left slightly above silence.
        QTest::newRow("a fall to 0 from 0.01") << 0.01 << 0.0 << true;
        QTest::newRow("0 after 0") << 0.0 << 0.0 << false;
    }
    void publishesOnlyMeaningfulLevelChanges()
    {
        QFETCH(double, lastPublished);
        QFETCH(double, measured);
        QFETCH(bool, published);
        // The measured level comes first here, the reverse of the column order.
        QCOMPARE(LevelMeter::shouldPublish(measured, lastPublished), published);
    }

    void speakingHangsOverAfterTheLastLoudMeasurement()
    {
        LevelMeter meter;
        QSignalSpy speaking(&meter, &LevelMeter::speakingChanged);
        // Measurements are applied directly, without start() or audio. 0.08 does not count as
        // speaking and 0.09 does.
        meter.applyMeasurement(0.08);
        QVERIFY(!meter.isSpeaking());
        meter.applyMeasurement(0.09);
        QVERIFY(meter.isSpeaking());
        QElapsedTimer sinceLastLoud;
        // A second loud measurement while already speaking: the hang-over is timed from this one,
        // not from the first.
        meter.applyMeasurement(0.2);
        sinceLastLoud.start();
        QTRY_VERIFY_WITH_TIMEOUT(!meter.isSpeaking(), 3000);
        QVERIFY2(sinceLastLoud.elapsed() >= 380, qPrintable(QString::number(sinceLastLoud.elapsed())));
        // One signal for the start and one for the end; the repeated loud measurement adds none.
        QCOMPARE(speaking.size(), 2);
    }

    // Silence pauses the meter; the first block with sound brings it back,
    // and a stopped meter stays stopped whatever it is fed.
    void silencePausesMeasuringUntilSoundArrives()
    {
        LevelMeter meter;
        QSignalSpy levels(&meter, &LevelMeter::levelChanged);
        meter.start();
        meter.feed(LevelAnalyser::Input::Microphone, QVector<float>(blockSize, 0.0f));
        QTRY_VERIFY_WITH_TIMEOUT(!meter.isMeasuring(), 3000);
        // The level was 0 from the start, so there was no change to announce.
        QCOMPARE(levels.size(), 0);

        meter.feed(LevelAnalyser::Input::Meeting, sine(blockSize, 300, 0.3));
        // Feeding sound resumes measuring within the call itself, before the event loop runs.
        QVERIFY(meter.isMeasuring());
        QTRY_VERIFY_WITH_TIMEOUT(meter.level() > LevelMeter::speakingThreshold, 3000);
        QVERIFY(meter.isSpeaking());

        // Back to silence: the level falls to 0 before the meter pauses.
        meter.analyser().silence(LevelAnalyser::Input::Meeting);
        QTRY_VERIFY_WITH_TIMEOUT(!meter.isMeasuring(), 5000);
        QCOMPARE(meter.level(), 0.0);

        meter.stop();
        // Loud enough to wake a paused meter, which shows that a stopped one is a different state.
        meter.feed(LevelAnalyser::Input::Microphone, sine(blockSize, 440, 0.3));
        QVERIFY(!meter.isMeasuring());
    }

    // Batches lengthen only after seconds of quiet, and the first sound
    // shortens them again; hiss counts as quiet, a faint voice does not.
    void capturePacingFollowsQuiet_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<bool>("relaxes");
        QTest::newRow("digital silence") << 0.0 << true;
        QTest::newRow("hiss at -70 dBFS") << 0.0003 << true;
        QTest::newRow("a faint voice at -40 dBFS") << 0.014 << false;
    }
    void capturePacingFollowsQuiet()
    {
        QFETCH(double, amplitude);
        QFETCH(bool, relaxes);
        CapturePacer pacer;
        const QVector<float> block = sine(blockSize, 440, amplitude);
        // Counting from 1 feeds one block fewer than the limit, and none of them may change the
        // pace; the observe() after the loop reaches the limit.
        for (int i = 1; i < CapturePacer::quietBlocksBeforeRelaxing; ++i)
            QCOMPARE(pacer.observe(block), std::nullopt);
        QCOMPARE(pacer.observe(block), relaxes ? std::optional(CapturePacer::relaxedBlocks) : std::nullopt);
        QCOMPARE(pacer.blocksPerBatch(), relaxes ? CapturePacer::relaxedBlocks : CapturePacer::promptBlocks);
        if (!relaxes)
            return;
        // observe() returns a value only when the pace changes, so a further quiet block yields
        // nothing.
        QCOMPARE(pacer.observe(block), std::nullopt);
        // One loud block is enough to return to prompt batches. It also restarts the count of
        // quiet blocks, which the loop below relies on.
        QCOMPARE(pacer.observe(sine(blockSize, 440, 0.3)), std::optional(CapturePacer::promptBlocks));
        // A pause as long as any inside a turn does not lengthen them again.
        for (int i = 1; i < CapturePacer::quietBlocksBeforeRelaxing; ++i)
            QCOMPARE(pacer.observe(block), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestAudioFrames)
#include "tst_audioframes.moc"
