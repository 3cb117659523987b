/*
 * Turns microphone blocks into an ordered list of final speech results. Each block is resampled,
 * packed as 16-bit samples and fed to the voice-activity detector; a finished utterance goes to
 * the transcriber under its own number. Replies wait in m_pending until those before them are in,
 * and publishInOrder() then moves them to m_results. Restarting, stopping and a fatal failure all
 * go through stop(), which resets this shared state.
 */
#include "client/audio/ServiceSpeechRecognizer.h"

#include <QDebug>
#include <QPointer>
#include <QtEndian>

namespace lumivale::audio {

ServiceSpeechRecognizer::ServiceSpeechRecognizer(
    std::unique_ptr<AudioBlockSource> microphone, Transcriber transcriber, QObject *parent)
    : SpeechRecognizer(parent)
    , m_microphone(std::move(microphone))
    , m_transcriber(std::move(transcriber))
{
    connect(m_microphone.get(), &AudioBlockSource::blockCaptured, this, &ServiceSpeechRecognizer::captured);
    connect(
        m_microphone.get(), &AudioBlockSource::ended, this, [this] { end(QStringLiteral("audio-capture")); });
}

ServiceSpeechRecognizer::~ServiceSpeechRecognizer()
{
    stop();
}

Status ServiceSpeechRecognizer::start(const QString &)
{
    stop();
    const Status started = m_microphone->start();
    if (!started)
        return started;
    m_running = true;
    return {};
}

void ServiceSpeechRecognizer::stop()
{
    // Utterance numbers restart at 0 below, so without a new run number a late reply for the old
    // utterance 0 would be taken for the new one.
    ++m_run;
    if (m_running)
        m_microphone->stop();
    m_running = false;
    m_voice = speech::VoiceActivityDetector();
    m_resampler.reset();
    m_results.clear();
    m_pending.clear();
    m_nextUtterance = 0;
}

void ServiceSpeechRecognizer::captured(const QVector<float> &block, int sampleRate)
{
    if (!m_running)
        return;
    const QVector<float> wire = m_resampler.toWireRate(block, sampleRate);
    QByteArray pcm(wire.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < wire.size(); ++i)
        qToLittleEndian(protocol::toWireSample(wire.at(i)), pcm.data() + 2 * i);
    if (m_voice.feed(pcm.constData(), pcm.size()) != speech::VoiceActivityDetector::Change::UtteranceEnded)
        return;
    const int utterance = m_nextUtterance++;
    // The place is reserved before sending, so a later utterance whose reply comes first finds
    // this one ahead of it and waits.
    m_pending.insert(utterance, std::nullopt);
    // The reply may come after this object is gone; the QPointer is then null and the reply is
    // ignored.
    m_transcriber(m_voice.takeUtterance(),
        [self = QPointer<ServiceSpeechRecognizer>(this), run = m_run, utterance](
            const Transcript &transcript) {
            if (self)
                self->transcribed(run, utterance, transcript);
        });
}

void ServiceSpeechRecognizer::transcribed(quint64 run, int utterance, const Transcript &transcript)
{
    if (run != m_run)
        return;
    switch (transcript.failure) {
    case Failure::Unreachable:
        return end(QStringLiteral("network"));
    case Failure::Unavailable:
        return end(QStringLiteral("service-not-allowed"));
    case Failure::Failed:
        qWarning().noquote() << "[Speech] An utterance could not be transcribed:" << transcript.reason;
        // An empty text still fills the place. Left without a value, it would hold back every
        // later utterance of the run.
        m_pending[utterance] = QString();
        break;
    case Failure::None:
        m_pending[utterance] = transcript.text.trimmed();
        break;
    }
    publishInOrder();
}

void ServiceSpeechRecognizer::publishInOrder()
{
    const int firstChanged = int(m_results.size());
    // If utterance 1 is back before 0, nothing moves; once 0 arrives, both are added and announced
    // by one signal.
    while (!m_pending.isEmpty() && m_pending.first().has_value()) {
        const QString text = *m_pending.first();
        m_pending.erase(m_pending.begin());
        if (!text.isEmpty())
            m_results.append({ text, true });
    }
    if (m_results.size() > firstChanged)
        emit resultsChanged(m_results, firstChanged);
}

void ServiceSpeechRecognizer::end(const QString &errorCode)
{
    if (!m_running)
        return;
    // Stopping comes before the signal, so a handler that calls start() again does not have its
    // new run stopped here.
    stop();
    emit errorOccurred(errorCode);
}

} // namespace lumivale::audio
