/*
 * Opens the capture sources and carries their blocks through resampling to the meter and, while
 * the frame path is open, on to the wire. Starting brings up the meter and an optional recogniser
 * only once the microphone has opened; meeting audio can be attached with or without it. Muting
 * keeps the microphone object, so toggleMic can resume it without a new start. Whether m_shared is
 * set decides the microphone's channel, and m_micActive decides whether an ended recogniser is
 * started again.
 */
#include "client/audio/LiveAudio.h"

#include <QDebug>

#include <algorithm>

namespace lumivale::audio {

LiveAudio::LiveAudio(AudioBackends backends, FramePath framePath, QObject *parent)
    : QObject(parent)
    , m_backends(std::move(backends))
    , m_framePath(std::move(framePath))
{
    connect(&m_meter, &LevelMeter::levelChanged, this, &LiveAudio::volumeLevelChanged);
    connect(&m_meter, &LevelMeter::speakingChanged, this, &LiveAudio::speakingChanged);
}

LiveAudio::~LiveAudio() = default;

void LiveAudio::start(const QString &languageLabel)
{
    m_languageLabel = languageLabel;
    m_languageTag = speechLanguageTag(languageLabel);
    setMicError(QString());
    qInfo().noquote() << "[RealAudio] Requesting real microphone stream...";
    // A repeated start replaces the microphone, so the earlier one is stopped before another is
    // opened.
    if (m_microphone)
        m_microphone->stop();
    m_microphone = m_backends.openMicrophone();
    m_microphoneResampler.reset();
    const Status opened = m_microphone->start();
    if (!opened) {
        // Dropping the failed source makes the next toggleMic go through start again instead of
        // trying to unmute it.
        m_microphone.reset();
        qCritical().noquote() << "[RealAudio] Failed to access microphone:" << opened.error();
        setMicError(opened.error().isEmpty() ? QStringLiteral("Microphone access denied") : opened.error());
        setMicActive(false);
        return;
    }
    connect(m_microphone.get(), &AudioBlockSource::blockCaptured, this, &LiveAudio::microphoneBlock);
    setMicActive(true);
    qInfo().noquote() << "[RealAudio] Microphone active and audio pipeline established.";
    m_meter.start();
    if (m_backends.makeRecognizer)
        startRecognizer();
    else
        qInfo().noquote() << "[RealAudio] Native SpeechRecognition API not supported, using volume VAD.";
}

void LiveAudio::stop()
{
    // Cleared before the recogniser goes, since restartRecognizerAfterEnd resumes only while this
    // flag is set.
    setMicActive(false);
    m_meter.stop();
    if (m_recognizer) {
        // Cut off first, so results, errors or an end raised during the stop no longer reach this
        // object.
        m_recognizer->disconnect(this);
        m_recognizer->stop();
        m_recognizer.reset();
    }
    if (m_microphone) {
        m_microphone->stop();
        m_microphone.reset();
    }
    // The window still holds the last samples; left there, they would count in later measurements
    // until new blocks push them out.
    m_meter.analyser().silence(LevelAnalyser::Input::Microphone);
    if (m_shared)
        stopSharedAudio();
}

void LiveAudio::toggleMic()
{
    if (m_micActive) {
        // The flag is raised only with a started or live microphone, and both stop and a failed
        // start clear it, so the pointer is set here.
        m_microphone->setMuted(true);
        if (m_recognizer)
            m_recognizer->stop();
        setMicActive(false);
        m_meter.dropSpeaking();
        qInfo().noquote() << "[RealAudio] Microphone stopped/muted.";
    } else if (m_microphone && m_microphone->isLive()) {
        m_microphone->setMuted(false);
        setMicActive(true);
        if (m_recognizer)
            resumeRecognizer();
        qInfo().noquote() << "[RealAudio] Microphone continued/unmuted.";
    } else {
        // Reached when no microphone is open or the muted one is no longer live; the last label is
        // used again.
        start(m_languageLabel);
    }
}

void LiveAudio::toggleSharedAudio()
{
    if (m_shared) {
        stopSharedAudio();
        return;
    }
    qInfo().noquote() << "[RealAudio] Requesting shared audio stream...";
    emit meetingAudioChoiceRequested();
}

Result<QList<AudioOutput>> LiveAudio::meetingOutputs() const
{
    if (!m_backends.meetingAudio)
        return Result<QList<AudioOutput>>::failure(
            QStringLiteral("This system cannot capture other applications' audio"));
    return m_backends.meetingAudio->outputs();
}

QString LiveAudio::defaultMeetingOutput() const
{
    // Without a meeting system the id is a null string, which chooseMeetingAudio would take as a
    // choice without audio.
    return m_backends.meetingAudio ? m_backends.meetingAudio->defaultOutputId() : QString();
}

void LiveAudio::chooseMeetingAudio(const QString &outputId)
{
    if (outputId.isEmpty()) {
        qWarning().noquote() << "[RealAudio] No audio track was selected in display media.";
        emit alertRequested(noAudioSharedAlert);
        return;
    }
    const auto outputs = meetingOutputs();
    if (!outputs) {
        cancelMeetingAudioChoice(outputs.error());
        return;
    }
    // The id is checked against a newly requested list, so one that is no longer listed ends as a
    // cancelled choice and no capture is tried.
    const bool known = std::any_of(outputs->begin(), outputs->end(),
        [&outputId](const AudioOutput &output) { return output.id == outputId; });
    if (!known) {
        cancelMeetingAudioChoice(QStringLiteral("No output device named %1").arg(outputId));
        return;
    }
    attachMeetingAudio(outputId);
}

void LiveAudio::cancelMeetingAudioChoice(const QString &reason)
{
    qWarning().noquote() << "[RealAudio] Screen audio capture cancelled or failed:" << reason;
}

void LiveAudio::attachMeetingAudio(const QString &outputId)
{
    if (!m_backends.meetingAudio) {
        qWarning().noquote() << "[RealAudio] Failed to attach shared audio stream:"
                             << "no meeting audio on this system";
        return;
    }
    // The new capture has to start before the current one is touched: if it fails, the return
    // below leaves the existing meeting audio running.
    std::unique_ptr<AudioBlockSource> capture = m_backends.meetingAudio->captureOutput(outputId);
    const Status started = capture->start();
    if (!started) {
        qWarning().noquote() << "[RealAudio] Failed to attach shared audio stream:" << started.error();
        return;
    }
    const bool wasActive = m_shared != nullptr;
    if (m_shared)
        m_shared->stop();
    m_shared = std::move(capture);
    m_sharedResampler.reset();
    connect(m_shared.get(), &AudioBlockSource::blockCaptured, this, &LiveAudio::meetingBlock);
    // The notice arrives late; by then this source may have been replaced,
    // and its successor, still live, must not be stopped by it.
    connect(
        m_shared.get(), &AudioBlockSource::ended, this,
        [this] {
            if (m_shared && !m_shared->isLive())
                stopSharedAudio();
        },
        Qt::QueuedConnection);
    // Replacing one output by another leaves isSharedAudioActive true, so there is no change to
    // signal.
    if (!wasActive)
        emit sharedAudioActiveChanged();
    qInfo().noquote() << "[RealAudio] Shared meeting audio attached on Channel 1 (Interviewer).";
}

void LiveAudio::stopSharedAudio()
{
    if (m_shared) {
        m_shared->disconnect(this);
        m_shared->stop();
        m_shared.reset();
        m_meter.analyser().silence(LevelAnalyser::Input::Meeting);
        emit sharedAudioActiveChanged();
    }
    qInfo().noquote() << "[RealAudio] Shared audio stopped.";
}

void LiveAudio::microphoneBlock(const QVector<float> &block, int sampleRate)
{
    // Alone, the microphone is sent as Interviewer; once meeting audio takes that channel, the
    // microphone moves to User from its next block.
    forwardBlock(LevelAnalyser::Input::Microphone, m_microphoneResampler,
        m_shared ? protocol::Channel::User : protocol::Channel::Interviewer, block, sampleRate);
}

void LiveAudio::meetingBlock(const QVector<float> &block, int sampleRate)
{
    forwardBlock(
        LevelAnalyser::Input::Meeting, m_sharedResampler, protocol::Channel::Interviewer, block, sampleRate);
}

void LiveAudio::forwardBlock(LevelAnalyser::Input input, WireResampler &resampler, protocol::Channel channel,
    const QVector<float> &block, int sampleRate)
{
    // Resampling runs even while the path is closed, both for the meter and so that the filter
    // sees an unbroken stream when sending resumes.
    const QVector<float> samples = resampler.toWireRate(block, sampleRate);
    m_meter.feed(input, samples);
    if (m_framePath.isOpen())
        m_framePath.send(protocol::encodeFrame(channel, samples));
}

void LiveAudio::setMicActive(bool active)
{
    if (m_micActive == active)
        return;
    m_micActive = active;
    emit micActiveChanged();
}

void LiveAudio::setMicError(const QString &error)
{
    // QString compares null and empty as equal, but here null alone means no error, so the two are
    // told apart.
    if (m_micError == error && m_micError.isNull() == error.isNull())
        return;
    m_micError = error;
    emit micErrorChanged();
}

void LiveAudio::startRecognizer()
{
    m_recognizer = m_backends.makeRecognizer();
    connect(m_recognizer.get(), &SpeechRecognizer::resultsChanged, this, &LiveAudio::speechResults);
    connect(m_recognizer.get(), &SpeechRecognizer::errorOccurred, this, &LiveAudio::recognizerError);
    connect(m_recognizer.get(), &SpeechRecognizer::ended, this, &LiveAudio::restartRecognizerAfterEnd);
    const Status started = m_recognizer->start(m_languageTag);
    if (!started) {
        qWarning().noquote() << "[RealAudio] SpeechRecognition init fallback:" << started.error();
        // The session goes on without a recogniser; with the pointer null, later muting and
        // unmuting skip it.
        m_recognizer.reset();
        return;
    }
    qInfo().noquote() << "[RealAudio] Native SpeechRecognition started.";
}

void LiveAudio::restartRecognizerAfterEnd()
{
    // An end that arrives while muted is ignored; toggleMic resumes the recogniser when the
    // microphone comes back.
    if (m_micActive && m_microphone && m_recognizer)
        resumeRecognizer();
}

// The microphone keeps streaming without the recogniser, so a failed restart
// is only worth a log line.
void LiveAudio::resumeRecognizer()
{
    const Status resumed = m_recognizer->start(m_languageTag);
    if (!resumed)
        qWarning().noquote() << "[RealAudio] SpeechRecognition restart failed:" << resumed.error();
}

void LiveAudio::recognizerError(const QString &code)
{
    qWarning().noquote() << "[RealAudio] SpeechRecognition warning/error:" << code;
    // Other codes are only logged. This message stays until the next start clears it; unmuting a
    // live microphone does not.
    if (code == QLatin1String("not-allowed"))
        setMicError(QStringLiteral("Microphone permission required"));
}

} // namespace lumivale::audio
