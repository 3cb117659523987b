#pragma once

#include "client/audio/AudioBlockSource.h"
#include "client/audio/SampleConversion.h"
#include "client/audio/SpeechRecognizer.h"
#include "speech/VoiceActivityDetector.h"

#include <QMap>

#include <functional>
#include <memory>
#include <optional>

namespace lumivale::audio {

// A recogniser for a platform without one of its own: it records the
// microphone, cuts what is said into utterances with the voice-activity
// detector, and has the assistant service transcribe each one. Every
// transcript becomes a final result, in the order the utterances were
// spoken, whatever order their transcripts come back in.
//
// A service that cannot be reached or has no speech provider ends the
// listening with the recogniser's "network" or "service-not-allowed" error;
// one utterance the provider fails on is skipped.
class ServiceSpeechRecognizer : public SpeechRecognizer {
    Q_OBJECT
public:
    enum class Failure { None, Unreachable, Unavailable, Failed };
    struct Transcript {
        QString text;
        Failure failure = Failure::None;
        QString reason;
    };
    // Sends 16 kHz 16-bit mono samples to be transcribed; done is called once, later.
    using Transcriber
        = std::function<void(const QByteArray &pcm, std::function<void(const Transcript &)> done)>;

    ServiceSpeechRecognizer(
        std::unique_ptr<AudioBlockSource> microphone, Transcriber transcriber, QObject *parent = nullptr);
    ~ServiceSpeechRecognizer() override;

    Status start(const QString &languageTag) override;
    void stop() override;

private:
    void captured(const QVector<float> &block, int sampleRate);
    void transcribed(quint64 run, int utterance, const Transcript &transcript);
    void publishInOrder();
    void end(const QString &errorCode);

    std::unique_ptr<AudioBlockSource> m_microphone;
    Transcriber m_transcriber;
    WireResampler m_resampler;
    speech::VoiceActivityDetector m_voice;
    QList<SpeechResult> m_results;
    // Utterances sent, by their place; a value once its transcript is back (empty: nothing to add).
    QMap<int, std::optional<QString>> m_pending;
    int m_nextUtterance = 0;
    // Raised by each start and stop: transcripts of an earlier run are dropped.
    quint64 m_run = 0;
    bool m_running = false;
};

} // namespace lumivale::audio
