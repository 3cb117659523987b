/*
 * Turns two sample streams into one loudness figure. Each input has its own sliding window, filled
 * from the tail; a measurement mixes both windows, transforms the mix and blends it into spectrum
 * values kept from the measurement before. Calling measure therefore changes state: each call
 * moves the smoothing on by one step, so the decay follows the caller's pace.
 */
#include "client/audio/LevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumivale::audio {

namespace {
constexpr double smoothing = 0.5;
constexpr double minDecibels = -100.0;
constexpr double maxDecibels = -30.0;
constexpr double levelScale = 90.0;

int toByte(double magnitude)
{
    // A magnitude of 0 gives minus infinity, which the clamp turns into 0. Midway, -65 dB gives
    // 255 / 70 * 35 = 127.5, floored to 127.
    const double decibels = 20.0 * std::log10(magnitude);
    const double scaled = std::floor(255.0 / (maxDecibels - minDecibels) * (decibels - minDecibels));
    if (std::isnan(scaled))
        return 0;
    return int(std::clamp(scaled, 0.0, 255.0));
}
} // namespace

LevelAnalyser::LevelAnalyser()
{
    for (int n = 0; n < fftSize; ++n) {
        const double x = double(n) / fftSize;
        m_blackman[size_t(n)] = float(
            0.42 - 0.5 * std::cos(2 * std::numbers::pi * x) + 0.08 * std::cos(4 * std::numbers::pi * x));
    }
}

void LevelAnalyser::feed(Input input, std::span<const float> samples)
{
    Window &window = history(input);
    // With a longer block, the tail copy below would begin before the window's start.
    if (samples.size() >= window.size()) {
        std::copy(samples.end() - fftSize, samples.end(), window.begin());
        return;
    }
    std::shift_left(window.begin(), window.end(), std::ptrdiff_t(samples.size()));
    std::copy(samples.begin(), samples.end(), window.end() - std::ptrdiff_t(samples.size()));
}

void LevelAnalyser::silence(Input input)
{
    history(input).fill(0.0f);
}

double LevelAnalyser::measure()
{
    for (int n = 0; n < fftSize; ++n)
        m_timeDomain[size_t(n)] = (m_microphone[size_t(n)] + m_meeting[size_t(n)]) * m_blackman[size_t(n)];
    const auto spectrum = m_spectrum.transform(m_timeDomain);
    double byteSum = 0;
    for (int k = 0; k < binCount; ++k) {
        const double magnitude = std::abs(spectrum[size_t(k)]) / fftSize;
        double &smoothed = m_smoothed[size_t(k)];
        smoothed = smoothing * smoothed + (1 - smoothing) * magnitude;
        // A NaN or infinity would otherwise feed back into each later average of this bin.
        if (!std::isfinite(smoothed))
            smoothed = 0;
        byteSum += toByte(smoothed);
    }
    const auto silent = [](const Window &window) {
        return std::all_of(window.begin(), window.end(), [](float sample) { return sample == 0.0f; });
    };
    m_atRest = byteSum == 0 && silent(m_microphone) && silent(m_meeting);
    return std::min(1.0, byteSum / binCount / levelScale);
}

} // namespace lumivale::audio
