#pragma once

#include "client/audio/LevelMeter.h"
#include "client/audio/PlatformAudio.h"
#include "client/audio/SampleConversion.h"
#include "protocol/AudioFrame.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace lumivale::audio {

// The audio side of a live session: the microphone and the meeting's audio
// turned into wire frames on their channels, the level meter and speaking
// flag, and the recogniser's lifetime. It never queues: a block captured
// while the socket is down is dropped.
class LiveAudio : public QObject {
    Q_OBJECT
public:
    struct FramePath {
        std::function<bool()> isOpen;
        std::function<void(const QByteArray &frame)> send;
    };
    static inline const QString noAudioSharedAlert
        = QStringLiteral("No audio detected in shared screen/tab. Please ensure \"Share audio\" is checked "
                         "in the browser/system picker.");

    LiveAudio(AudioBackends backends, FramePath framePath, QObject *parent = nullptr);
    ~LiveAudio() override;

    void start(const QString &languageLabel);
    void stop();
    void toggleMic();

    // Meeting audio. toggleSharedAudio() stops it, or asks the interface for a
    // choice (meetingAudioChoiceRequested); the interface answers with
    // chooseMeetingAudio() (an empty id: a choice without audio) or
    // cancelMeetingAudioChoice().
    void toggleSharedAudio();
    Result<QList<AudioOutput>> meetingOutputs() const;
    QString defaultMeetingOutput() const;
    void chooseMeetingAudio(const QString &outputId);
    void cancelMeetingAudioChoice(const QString &reason);
    void attachMeetingAudio(const QString &outputId);
    void stopSharedAudio();

    bool isMicActive() const { return m_micActive; }
    bool isSharedAudioActive() const { return m_shared != nullptr; }
    bool isSpeaking() const { return m_meter.isSpeaking(); }
    double volumeLevel() const { return m_meter.level(); }
    // Null when there is no problem to show.
    const QString &micError() const { return m_micError; }

signals:
    void micActiveChanged();
    void sharedAudioActiveChanged();
    void speakingChanged();
    void volumeLevelChanged();
    void micErrorChanged();
    void speechResults(const QList<lumivale::audio::SpeechResult> &results, int firstChanged);
    void meetingAudioChoiceRequested();
    void alertRequested(const QString &text);

private:
    void microphoneBlock(const QVector<float> &block, int sampleRate);
    void meetingBlock(const QVector<float> &block, int sampleRate);
    // Every captured block feeds the meter; it reaches the wire only while the socket is open.
    void forwardBlock(LevelAnalyser::Input input, WireResampler &resampler, protocol::Channel channel,
        const QVector<float> &block, int sampleRate);
    void setMicActive(bool active);
    void setMicError(const QString &error);
    void startRecognizer();
    void restartRecognizerAfterEnd();
    void resumeRecognizer();
    void recognizerError(const QString &code);

    AudioBackends m_backends;
    FramePath m_framePath;
    LevelMeter m_meter;
    std::unique_ptr<AudioBlockSource> m_microphone;
    std::unique_ptr<AudioBlockSource> m_shared;
    WireResampler m_microphoneResampler;
    WireResampler m_sharedResampler;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    QString m_languageLabel;
    QString m_languageTag;
    QString m_micError;
    bool m_micActive = false;
};

} // namespace lumivale::audio
