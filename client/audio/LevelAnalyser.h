#pragma once

#include "client/audio/RealSpectrum.h"

#include <array>
#include <span>

namespace lumivale::audio {

// The meter's analyser: the last 256 samples of the microphone mixed with the
// meeting's audio, Blackman window, FFT scaled 1/256, time smoothing 0.5, and
// the magnitudes mapped from -100..-30 dB onto 0..255. measure() returns the
// mean byte / 90, at most 1.
class LevelAnalyser {
public:
    static constexpr int fftSize = 256;
    static constexpr int binCount = fftSize / 2;
    enum class Input { Microphone, Meeting };

    LevelAnalyser();

    // Keeps the newest fftSize samples of the given input.
    void feed(Input input, std::span<const float> samples);
    // Forgets an input that no longer plays (it then adds silence to the mix).
    void silence(Input input);
    double measure();
    // Whether the last measurement, and every one after it until sound is
    // fed, reads 0: both inputs silent and the smoothed spectrum below the
    // scale's floor, where it only decays further.
    bool isAtRest() const { return m_atRest; }

private:
    using Window = std::array<float, fftSize>;
    Window &history(Input input) { return input == Input::Microphone ? m_microphone : m_meeting; }

    Window m_microphone {};
    Window m_meeting {};
    Window m_blackman {};
    std::array<double, binCount> m_smoothed {};
    Window m_timeDomain {};
    RealSpectrum m_spectrum { fftSize };
    bool m_atRest = false;
};

} // namespace lumivale::audio
