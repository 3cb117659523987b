/*
 * Runs a RealAudioSession on the platform's audio backends and judges it by the frames that reach
 * a scripted socket peer, by its own state and by its log. A tone file written by sox is played
 * with paplay into the microphone's sink or the meeting's, captured by the session and sent on as
 * frames. All waiting keeps the event loop running, since capture and socket depend on it. The
 * tests share the tone, a temporary directory and the sound server, so initTestCase must succeed
 * first. Tests that change the environment put it back, because later tests run in the same
 * process.
 */
#include "client/audio/MicrophoneCheck.h"
#include "client/audio/PlatformAudio.h"
#include "client/realtime/RealAudioSession.h"
#include "client/storage/LocalStorage.h"
#include "core/AppConfig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedSocketPeer.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using lumivale::LocalStorage;
using lumivale::realtime::RealAudioSession;

namespace {
// Skips the channel byte and reads the rest as little-endian 16-bit samples: a frame of 4097 bytes
// holds 2048. The result is in sample units, up to 32768. An empty frame counts as no samples, as
// -1 / 2 truncates to 0, and gives 0.
double rms(const QByteArray &frame)
{
    const qsizetype samples = (frame.size() - 1) / 2;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double s = qFromLittleEndian<qint16>(frame.constData() + 1 + 2 * i);
        sum += s * s;
    }
    return samples ? std::sqrt(sum / double(samples)) : 0;
}

// A 440 Hz tone at half scale has an RMS near 11 600; silence is 0.
constexpr double toneEnergy = 5000;

// Frames of one channel that arrived from index `from` on.
QList<QByteArray> framesOn(const ScriptedSocketPeer &peer, int channel, qsizetype from = 0)
{
    // A start index lets a test leave out frames that arrived before the moment it cares about.
    // The first byte is read without a length check, so frames must not be empty.
    QList<QByteArray> found;
    for (qsizetype i = from; i < peer.frames().size(); ++i) {
        if (quint8(peer.frames()[i].at(0)) == channel)
            found.append(peer.frames()[i]);
    }
    return found;
}

// False for an empty list as well, so a caller that needs frames to exist has to check their
// number itself.
bool anyLoud(const QList<QByteArray> &frames)
{
    return std::any_of(frames.begin(), frames.end(), [](const QByteArray &f) { return rms(f) > toneEnergy; });
}
} // namespace

// Capture from real devices: the test environment's PulseAudio gives a
// default microphone fed from the sink $LUMIVALE_TEST_MIC_SINK and a null
// sink "meeting" standing for the call's audio.
class TestLiveAudio : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // This path and the sink below are filled in by initTestCase and only read afterwards.
    QString m_tone;
    QString m_micSink;

    // Returns as soon as paplay has started, while the tone is still playing. The same QProcess
    // can play again once waitPlayed has seen it finish.
    void play(QProcess &player, const QString &sink)
    {
        player.start(QStringLiteral("paplay"), { QStringLiteral("--device=") + sink, m_tone });
        QVERIFY(player.waitForStarted());
    }

    // Waits with the event loop running, so capture and the socket keep flowing.
    static void waitPlayed(QProcess &player)
    {
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), QProcess::NotRunning, 10000);
        QCOMPARE(player.exitCode(), 0);
    }

    // The order of the members matters: the session is built from the storage and the peer's URL,
    // so both come before it, and on destruction the session goes first.
    struct Live {
        LocalStorage storage;
        ScriptedSocketPeer peer;
        RealAudioSession session;
        explicit Live(const QString &storagePath)
            : storage(storagePath)
            , session({ QStringLiteral("tok"), QStringLiteral("English"), peer.wsUrl(), std::nullopt, {} },
                  { storage, {}, lumivale::audio::platformAudioBackends() })
        {
        }
    };

    // The session is already started on return, so a LogCapture has to exist before this call to
    // catch the messages of the start. Every call uses the same local.json, so whatever one
    // session stores there is found by the next.
    std::unique_ptr<Live> startLive()
    {
        auto live = std::make_unique<Live>(m_dir.filePath(QStringLiteral("local.json")));
        live->session.start();
        return live;
    }

private slots:
    void initTestCase()
    {
        m_micSink = qEnvironmentVariable("LUMIVALE_TEST_MIC_SINK");
        // A skip in initTestCase skips all tests of the class, so without the test environment
        // nothing touches the user's own devices.
        if (m_micSink.isEmpty())
            QSKIP("needs the PulseAudio of scripts/with-test-env.sh");
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        // Writes 1.5 seconds of mono 16-bit tone. execute() waits for sox to end and returns a
        // negative value if it cannot be started, so a missing sox fails here too.
        QCOMPARE(QProcess::execute(QStringLiteral("sox"),
                     { "-n", "-r", "16000", "-c", "1", "-b", "16", m_tone, "synth", "1.5", "sine", "440",
                         "vol", "0.5" }),
            0);
    }

    void microphoneStreamsOnChannel1AndDrivesTheMeter()
    {
        LogCapture log;
        auto live = startLive();
        QVERIFY(live->session.isMicActive());
        QVERIFY(
            log.mentions("info: [RealAudio] Native SpeechRecognition API not supported, using volume VAD."));
        QTRY_VERIFY_WITH_TIMEOUT(live->peer.frames().size() >= 3, 5000);
        for (const QByteArray &frame : live->peer.frames()) {
            // One channel byte and 4096 bytes of samples, that is 2048 samples of 16 bits.
            QCOMPARE(frame.size(), 4097);
            QCOMPARE(int(frame.at(0)), 1);
        }
        // Checked before the tone plays, so that speaking below can be put down to the tone.
        QVERIFY(!live->session.isSpeaking());

        QProcess player;
        play(player, m_micSink);
        QTRY_VERIFY_WITH_TIMEOUT(anyLoud(live->peer.frames()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(live->session.isSpeaking(), 3000);
        QVERIFY(live->session.volumeLevel() > 0.08);

        // The flag falls the hang-over after the last loud audio.
        QElapsedTimer sinceLoud;
        sinceLoud.start();
        qsizetype seen = live->peer.frames().size();
        // Polls every 10 ms and restarts the clock whenever a loud frame has arrived since the
        // last look, so at the end it shows the time since the last loud frame. The limit of 5
        // seconds stops the loop if the flag stays up.
        while (live->session.isSpeaking() && sinceLoud.elapsed() < 5000) {
            QTest::qWait(10);
            if (anyLoud(live->peer.frames().mid(seen)))
                sinceLoud.restart();
            // Moves past the frames just examined; otherwise one loud frame would restart the
            // clock on each round.
            seen = live->peer.frames().size();
        }
        QVERIFY(!live->session.isSpeaking());
        // The clock starts when a loud frame reaches the peer, which is later than its capture, so
        // the measured time comes out shorter than the hang-over itself.
        QVERIFY2(sinceLoud.elapsed() >= 300, qPrintable(QString::number(sinceLoud.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(live->session.volumeLevel(), 0.0, 3000);
        waitPlayed(player);
    }

    // PULSE_SOURCE names the default input of every sound-server client this
    // process opens, as a user's client.conf would.
    void aMissingMicrophoneIsNamedAndTheCheckSaysWhy()
    {
        // Shows that a microphone is there first, so the failure below comes from the changed
        // variable.
        QCOMPARE(lumivale::audio::checkDefaultMicrophone(), lumivale::MicrophoneCheck::Available);
        qputenv("PULSE_SOURCE", "no-such-source");
        // Runs on an early return from a failed check as well; otherwise later tests would look
        // for the missing source too.
        const auto restore = qScopeGuard([] { qunsetenv("PULSE_SOURCE"); });
        QCOMPARE(lumivale::audio::checkDefaultMicrophone(), lumivale::MicrophoneCheck::NoDevice);

        LogCapture log;
        auto live = startLive();
        QVERIFY(!live->session.isMicActive());
        const QString error = live->session.micError().toString();
        // The rest of the text is the sound server's own reason, so only the start is fixed here;
        // the log must then repeat the whole text.
        QVERIFY2(error.startsWith("Could not record from the microphone: "), qPrintable(error));
        QVERIFY(log.mentions("critical: [RealAudio] Failed to access microphone: " + error));
    }

    // A sound server that takes the connection and then says nothing (stopped,
    // wedged): the check and the live microphone each give up in time, so no
    // thread waits on it for ever.
    void aSoundServerThatNeverAnswersIsGivenUpOn()
    {
        QTemporaryDir dir;
        QLocalServer silent; // listens, never accepts: the kernel takes the connection
        QVERIFY(silent.listen(dir.filePath(QStringLiteral("native"))));
        // Points clients opened from here on at the silent socket instead of the real server.
        qputenv("PULSE_SERVER", "unix:" + silent.fullServerName().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });
        // The session's own time limit plus five seconds of slack for a slow machine.
        const qint64 bound = lumivale::AppConfig::soundServerAnswerMs + 5000;

        QElapsedTimer clock;
        clock.start();
        // Which failure is reported does not matter here, as long as the microphone does not count
        // as available.
        QCOMPARE_NE(lumivale::audio::checkDefaultMicrophone(), lumivale::MicrophoneCheck::Available);
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));

        LogCapture log;
        // The check and the session start are timed separately, each against the full bound.
        clock.restart();
        auto live = startLive();
        QVERIFY(clock.elapsed() < bound);
        QVERIFY(!live->session.isMicActive());
        QCOMPARE(live->session.micError().toString(),
            QStringLiteral(
                "Could not connect to the sound server for the microphone: the sound server did not "
                "answer within 8 seconds"));
    }

    void meetingAudioTakesChannel1AndMovesTheMicrophoneTo2()
    {
        LogCapture log;
        auto live = startLive();
        const QVariantList outputs = live->session.meetingAudioOutputs();
        QVERIFY(!outputs.isEmpty());
        QCOMPARE(outputs.first().toMap().value("id").toString(), "meeting");

        live->session.chooseMeetingAudio(QStringLiteral("meeting"));
        QVERIFY(live->session.isSharedAudioActive());
        QVERIFY(log.mentions("info: [RealAudio] Shared meeting audio attached on Channel 1 (Interviewer)."));
        // Frames on channel 2 show that the microphone has moved over, as channel 1 now belongs to
        // the meeting.
        QTRY_VERIFY_WITH_TIMEOUT(framesOn(live->peer, 2).size() >= 2, 5000);

        // Taken once both channels are running, so microphone frames sent earlier on channel 1 are
        // not mistaken for meeting audio.
        const qsizetype start = live->peer.frames().size();
        QProcess player;
        play(player, QStringLiteral("meeting"));
        QTRY_VERIFY_WITH_TIMEOUT(anyLoud(framesOn(live->peer, 1, start)), 5000);
        waitPlayed(player);
        // The tone went into the meeting's sink alone, so the microphone's channel must not carry
        // it.
        QVERIFY(!anyLoud(framesOn(live->peer, 2, start)));
        for (const QByteArray &frame : live->peer.frames().mid(start))
            QCOMPARE(frame.size(), 4097);

        live->session.toggleSharedAudio();
        QVERIFY(!live->session.isSharedAudioActive());
        QVERIFY(log.mentions("info: [RealAudio] Shared audio stopped."));
        // Lets frames already on their way arrive before the count is taken, as late ones on
        // channel 2 would fail the last check.
        QTest::qWait(300);
        const qsizetype afterStop = live->peer.frames().size();
        // Three new frames prove that the stream still runs; without them, finding nothing on
        // channel 2 would say little.
        QTRY_VERIFY_WITH_TIMEOUT(live->peer.frames().size() >= afterStop + 3, 5000);
        QVERIFY(framesOn(live->peer, 2, afterStop).isEmpty());
    }

    void meetingAudioStopsWhenItsDeviceGoesAway()
    {
        LogCapture log;
        QProcess pactl;
        pactl.start(
            QStringLiteral("pactl"), { "load-module", "module-null-sink", "sink_name=lumivale_unplugged" });
        QVERIFY(pactl.waitForFinished());
        // pactl prints the index of the module it loaded, which is needed to unload the same one
        // later.
        const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        QVERIFY(!module.isEmpty());

        auto live = startLive();
        live->session.chooseMeetingAudio(QStringLiteral("lumivale_unplugged"));
        QVERIFY(live->session.isSharedAudioActive());
        // Removing the module takes the sink away while it is being captured. The session learns
        // of it through the event loop, hence the wait below.
        QCOMPARE(QProcess::execute(QStringLiteral("pactl"), { "unload-module", module }), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!live->session.isSharedAudioActive(), 5000);
        QVERIFY(log.mentions("info: [RealAudio] Shared audio stopped."));
    }

    void mutingSendsSilenceAndUnmutingResumes()
    {
        LogCapture log;
        auto live = startLive();
        // Frames can only be counted once the session has connected to the peer.
        QTRY_VERIFY_WITH_TIMEOUT(live->peer.hasClient(), 5000);
        live->session.toggleMic();
        QVERIFY(!live->session.isMicActive());
        QVERIFY(log.mentions("info: [RealAudio] Microphone stopped/muted."));

        const qsizetype start = live->peer.frames().size();
        QProcess player;
        play(player, m_micSink);
        waitPlayed(player);
        const QList<QByteArray> muted = framesOn(live->peer, 1, start);
        // Muting does not stop the stream: frames keep coming on channel 1 with all samples zero.
        // The minimum also keeps the loop below from passing on an empty list.
        QVERIFY(muted.size() >= 8);
        for (const QByteArray &frame : muted)
            QCOMPARE(frame.mid(1), QByteArray(4096, '\0'));
        QCOMPARE(live->session.volumeLevel(), 0.0);
        QVERIFY(!live->session.isSpeaking());

        live->session.toggleMic();
        QVERIFY(live->session.isMicActive());
        QVERIFY(log.mentions("info: [RealAudio] Microphone continued/unmuted."));
        // Only frames after this point count, so the loud one must come from the microphone after
        // unmuting.
        const qsizetype resumed = live->peer.frames().size();
        play(player, m_micSink);
        QTRY_VERIFY_WITH_TIMEOUT(anyLoud(framesOn(live->peer, 1, resumed)), 5000);
        waitPlayed(player);
    }

    void aChoiceWithoutAudioOrAnUnknownDeviceSharesNothing()
    {
        LogCapture log;
        auto live = startLive();
        QSignalSpy alerts(&live->session, &RealAudioSession::alertRequested);
        QSignalSpy asked(&live->session, &RealAudioSession::meetingAudioChoiceRequested);

        // With nothing shared yet, the toggle asks for a choice instead of starting capture.
        live->session.toggleSharedAudio();
        QCOMPARE(asked.size(), 1);
        QVERIFY(log.mentions("info: [RealAudio] Requesting shared audio stream..."));
        // An empty choice stands for a selection without audio: the user gets an alert and the log
        // a warning.
        live->session.chooseMeetingAudio(QString());
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first().toString(),
            "No audio detected in shared screen/tab. Please ensure \"Share audio\" is checked in the "
            "browser/system picker.");
        QVERIFY(log.mentions("warning: [RealAudio] No audio track was selected in display media."));

        // An unknown device and a cancelled choice are both logged with the same opening words,
        // which makes the two entries counted below.
        live->session.chooseMeetingAudio(QStringLiteral("no-such-sink"));
        live->session.cancelMeetingAudioChoice();
        QCOMPARE(
            log.all().filter("warning: [RealAudio] Screen audio capture cancelled or failed:").size(), 2);
        QVERIFY(!live->session.isSharedAudioActive());
    }
};

QTEST_GUILESS_MAIN(TestLiveAudio)
#include "tst_liveaudio.moc"
