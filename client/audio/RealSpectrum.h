#pragma once

#include <complex>
#include <span>
#include <vector>

namespace lumivale::audio {

// The spectrum of a block of real samples, by an iterative radix-2 FFT. The
// level meter's 256-point transform needs nothing more, and a general FFT
// library costs the program megabytes of resident code for it.
class RealSpectrum {
public:
    // `size` must be a power of two.
    explicit RealSpectrum(int size);

    int size() const { return int(m_bitReversed.size()); }
    // Bins 0 ... size/2 of the unscaled discrete Fourier transform of
    // `samples`, which holds size() values; valid until the next call.
    std::span<const std::complex<float>> transform(std::span<const float> samples);

private:
    std::vector<std::complex<float>> m_twiddles; // e^(-2πik/size) for k < size/2
    std::vector<int> m_bitReversed;
    std::vector<std::complex<float>> m_work;
};

} // namespace lumivale::audio
