/*
 * Cuts 16-bit PCM into utterances by comparing each chunk's loudness with a threshold. The last
 * quiet chunk is kept and put in front of the first loud one, so a soft onset is not lost. A
 * finished utterance waits until takeUtterance() and must be fetched before the next one ends,
 * which would replace it.
 */
#include "speech/VoiceActivityDetector.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace lumivale::speech {

VoiceActivityDetector::VoiceActivityDetector(VoiceActivitySettings settings)
    : m_settings(settings)
{
}

int VoiceActivityDetector::rms(const char *pcm, qsizetype bytes)
{
    const qsizetype samples = bytes / 2;
    if (samples == 0)
        return 0;
    qint64 sumOfSquares = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const qint64 sample = qFromLittleEndian<qint16>(pcm + 2 * i);
        sumOfSquares += sample * sample;
    }
    return int(std::sqrt(double(sumOfSquares) / double(samples)));
}

VoiceActivityDetector::Change VoiceActivityDetector::feed(const char *pcm, qsizetype bytes)
{
    // An odd last byte is dropped, not carried over: 321 bytes count as 160 samples.
    bytes &= ~qsizetype(1);
    const qint64 samples = bytes / 2;
    const bool loud = rms(pcm, bytes) >= m_settings.speechRms;

    switch (m_state) {
    case State::Silence:
        if (!loud) {
            m_preroll.resize(bytes);
            std::memcpy(m_preroll.data(), pcm, size_t(bytes));
            return Change::None;
        }
        m_utterance = m_preroll;
        m_utterance.append(pcm, bytes);
        m_speechSamples = samples;
        m_state = State::Speaking;
        return Change::SpeechStarted;
    case State::Speaking:
    case State::Pausing:
        break;
    }

    m_utterance.append(pcm, bytes);
    const bool wasPausing = m_state == State::Pausing;
    if (loud) {
        m_speechSamples += samples;
        m_silentSamples = 0;
        m_state = State::Speaking;
    } else {
        m_silentSamples += samples;
        m_state = State::Pausing;
    }
    // The length limit counts the kept quiet chunk and pauses too, and can end an utterance in
    // mid-speech. The hangover needs unbroken silence, as a loud chunk resets its count.
    if (m_utterance.size() / 2 >= samplesFor(m_settings.maxUtteranceMs)
        || (m_state == State::Pausing && m_silentSamples >= samplesFor(m_settings.hangoverMs)))
        return endUtterance();
    if (loud)
        return wasPausing ? Change::SpeechResumed : Change::None;
    return wasPausing ? Change::None : Change::PauseStarted;
}

VoiceActivityDetector::Change VoiceActivityDetector::endUtterance()
{
    // Only loud chunks count here, so a short click stays noise however long the silence after it.
    const bool longEnough = m_speechSamples >= samplesFor(m_settings.minSpeechMs);
    m_state = State::Silence;
    m_speechSamples = 0;
    m_silentSamples = 0;
    m_preroll.clear();
    if (!longEnough) {
        m_utterance.clear();
        return Change::NoiseDiscarded;
    }
    m_finished = std::exchange(m_utterance, {});
    return Change::UtteranceEnded;
}

VoiceActivityDetector::Change VoiceActivityDetector::finish()
{
    return m_state == State::Silence ? Change::None : endUtterance();
}

QByteArray VoiceActivityDetector::takeUtterance()
{
    return std::exchange(m_finished, {});
}

} // namespace lumivale::speech
