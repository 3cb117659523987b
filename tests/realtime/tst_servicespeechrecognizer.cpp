// The recogniser that has the service transcribe what the microphone
// hears: utterances cut by the voice-activity detector, results in spoken
// order, and how the service's failures end or spare the listening.

#include "client/audio/ServiceSpeechRecognizer.h"
#include "tests/support/FakeAudio.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace lumivale::audio;
using Failure = ServiceSpeechRecognizer::Failure;

namespace {

// Sample rate for both the generated audio and its delivery, so lengths in milliseconds convert
// one way: 600 ms is 9600 samples.
constexpr int rate = 16000;

QVector<float> tone(int ms)
{
    // Multiplying before dividing keeps lengths under a second from becoming zero: 60 ms gives
    // 16000 * 60 / 1000 = 960 samples.
    QVector<float> samples(rate * ms / 1000);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * float(std::sin(2 * M_PI * 220 * double(i) / rate));
    return samples;
}

} // namespace

class ServiceSpeechRecognizerTest : public QObject {
    Q_OBJECT

    struct Rig {
        // The recogniser's unique_ptr owns the microphone. This raw pointer is only for driving
        // and inspecting it, and is declared first because the recogniser's initialiser reads it.
        FakeMicrophone *microphone = new FakeMicrophone(QString());
        QList<std::function<void(const ServiceSpeechRecognizer::Transcript &)>> pending;
        QList<QByteArray> sent;
        ServiceSpeechRecognizer recognizer { std::unique_ptr<FakeMicrophone>(microphone),
            [this](const QByteArray &pcm, auto done) {
                // Nothing is answered here. The audio and its callback are stored at the same
                // index, so a test can answer utterances late, out of order or with a failure.
                sent.append(pcm);
                pending.append(std::move(done));
            } };

        // Speech and then enough quiet to end it, in the microphone's blocks.
        void say(int ms)
        {
            QVector<float> all = tone(ms) + QVector<float>(rate * 1200 / 1000, 0.0f);
            // Only whole blocks are delivered. A remainder shorter than a block is dropped from
            // the end, where the 1200 ms of quiet lies.
            for (qsizetype at = 0; at + blockSize <= all.size(); at += blockSize)
                microphone->deliver(all.mid(at, blockSize), rate);
        }
    };

    static QStringList texts(const QList<SpeechResult> &results)
    {
        QStringList found;
        for (const SpeechResult &result : results)
            found.append(result.transcript);
        return found;
    }

private slots:
    void utterancesComeBackInSpokenOrder()
    {
        Rig rig;
        QSignalSpy results(&rig.recognizer, &SpeechRecognizer::resultsChanged);
        QVERIFY(rig.recognizer.start(QStringLiteral("en-US")));
        QVERIFY(rig.microphone->isLive());
        rig.say(600);
        rig.say(900);
        QCOMPARE(rig.sent.size(), 2);
        // The 900 ms utterance must be the larger one, which shows that index 1 holds what was
        // said second.
        QVERIFY(rig.sent.at(1).size() > rig.sent.at(0).size());

        rig.pending.at(1)({ QStringLiteral("second part"), Failure::None, {} });
        QCOMPARE(results.size(), 0); // waits for the first
        // This answer releases both transcripts in a single signal. The spaces around it must be
        // gone from the result compared below.
        rig.pending.at(0)({ QStringLiteral(" first part "), Failure::None, {} });
        QCOMPARE(results.size(), 1);
        const auto all = results.last().at(0).value<QList<SpeechResult>>();
        QCOMPARE(texts(all), QStringList({ "first part", "second part" }));
        QVERIFY(all.first().isFinal);
        QCOMPARE(results.last().at(1).toInt(), 0);
    }

    void failures_data()
    {
        // The enum travels as an int and is cast back in failures(). An empty error marks the row
        // where listening must go on.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("service down") << int(Failure::Unreachable) << QStringLiteral("network");
        QTest::newRow("no speech provider")
            << int(Failure::Unavailable) << QStringLiteral("service-not-allowed");
        QTest::newRow("one utterance failed") << int(Failure::Failed) << QString();
    }
    void failures()
    {
        QFETCH(int, failure);
        QFETCH(QString, error);
        Rig rig;
        QSignalSpy errors(&rig.recognizer, &SpeechRecognizer::errorOccurred);
        QSignalSpy results(&rig.recognizer, &SpeechRecognizer::resultsChanged);
        QVERIFY(rig.recognizer.start(QStringLiteral("en-US")));
        rig.say(600);
        rig.say(600);
        // This has to be registered before the failing answer triggers the warning. It also makes
        // the test fail if the warning never comes.
        if (error.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, "[Speech] An utterance could not be transcribed: status 502");
        rig.pending.at(0)({ {}, Failure(failure), QStringLiteral("status 502") });
        // After a fatal failure this good answer must be ignored. After a single failed utterance
        // it must come through, without waiting for the first or leaving an empty entry for it.
        rig.pending.at(1)({ QStringLiteral("still heard"), Failure::None, {} });
        if (error.isEmpty()) {
            QCOMPARE(errors.size(), 0);
            QVERIFY(rig.microphone->isLive());
            QCOMPARE(texts(results.last().at(0).value<QList<SpeechResult>>()), QStringList { "still heard" });
        } else {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first().first().toString(), error);
            QVERIFY(!rig.microphone->isLive());
            QCOMPARE(results.size(), 0);
        }
    }

    // What is still on its way when listening stops is dropped; short noise is never sent.
    void stopDropsLateTranscriptsAndNoiseIsNotSent()
    {
        Rig rig;
        QSignalSpy results(&rig.recognizer, &SpeechRecognizer::resultsChanged);
        QVERIFY(rig.recognizer.start(QStringLiteral("en-US")));
        rig.say(60);
        // As the 60 ms burst leaves no request behind, pending.at(0) below belongs to the 600 ms
        // utterance.
        QCOMPARE(rig.sent.size(), 0);
        rig.say(600);
        rig.recognizer.stop();
        QVERIFY(!rig.microphone->isLive());
        // The callback is still invoked after stop(), as a slow service would do, and must produce
        // no signal.
        rig.pending.at(0)({ QStringLiteral("too late"), Failure::None, {} });
        QCOMPARE(results.size(), 0);
    }
};

QTEST_GUILESS_MAIN(ServiceSpeechRecognizerTest)
#include "tst_servicespeechrecognizer.moc"
