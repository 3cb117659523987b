#pragma once

#include <QByteArray>

namespace lumivale::speech {

struct VoiceActivitySettings {
    int sampleRate = 16000;
    // A frame whose RMS reaches this (of 32767) counts as speech: about -36 dBFS,
    // above a quiet room and a muted microphone's zeros, below normal speech.
    int speechRms = 500;
    // Silence this long after speech ends the utterance.
    int hangoverMs = 800;
    // Utterances with less speech than this are noise (a cough, a click).
    int minSpeechMs = 200;
    // A monologue is cut here so that one utterance stays bounded in memory.
    int maxUtteranceMs = 30000;
};

// Energy-based voice activity for one audio channel (the server cuts a
// call's audio with it, the desktop a spoken practice answer). Frames of 16-bit mono
// PCM go in; the detector says when speech starts, pauses, resumes, and when
// a finished utterance is ready. Time is counted in samples, not wall-clock:
// no timers, and a frame costs one pass over its samples.
class VoiceActivityDetector {
public:
    enum class Change {
        None,
        SpeechStarted,
        PauseStarted,
        SpeechResumed,
        UtteranceEnded, // takeUtterance() holds it
        NoiseDiscarded, // the speech was too short to be an utterance
    };

    explicit VoiceActivityDetector(VoiceActivitySettings settings = {});

    Change feed(const char *pcm, qsizetype bytes);
    // The finished utterance (with the frame before its onset and its trailing pause).
    QByteArray takeUtterance();
    // The utterance being heard, as it stands; empty in silence.
    const QByteArray &utteranceSoFar() const { return m_utterance; }
    // Speech heard in the current utterance, in milliseconds.
    qint64 speechMs() const { return m_speechSamples * 1000 / m_settings.sampleRate; }
    bool isPausing() const { return m_state == State::Pausing; }
    // The current pause, in milliseconds of audio.
    qint64 pauseMs() const { return m_silentSamples * 1000 / m_settings.sampleRate; }
    // Ends the current utterance now, whatever its pause: UtteranceEnded or
    // NoiseDiscarded as for one ended by silence; None in silence.
    Change finish();

    static int rms(const char *pcm, qsizetype bytes);

private:
    enum class State { Silence, Speaking, Pausing };

    qint64 samplesFor(int ms) const { return qint64(ms) * m_settings.sampleRate / 1000; }
    Change endUtterance();

    VoiceActivitySettings m_settings;
    State m_state = State::Silence;
    QByteArray m_utterance;
    QByteArray m_preroll; // the last quiet frame, so an onset is not clipped
    QByteArray m_finished;
    qint64 m_speechSamples = 0;
    qint64 m_silentSamples = 0;
};

} // namespace lumivale::speech
