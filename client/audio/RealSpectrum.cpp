/*
 * Computes the transform in a reused buffer: the constructor prepares the factors and the index
 * order once, then each call scatters its input into the buffer and merges it in passes of
 * doubling length. The result is a view of that buffer, so a caller must finish with it before
 * transforming again.
 */
#include "client/audio/RealSpectrum.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace lumivale::audio {

RealSpectrum::RealSpectrum(int size)
    : m_twiddles(size_t(size / 2))
    , m_bitReversed(size_t(size))
    , m_work(size_t(size))
{
    assert(size > 1 && (size & (size - 1)) == 0);
    for (int k = 0; k < size / 2; ++k)
        m_twiddles[size_t(k)] = std::polar(1.0f, float(-2 * std::numbers::pi * k / size));
    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    // Mirrors the index bits: for size 8, 1 (001) maps to 4 (100).
    for (int i = 0; i < size; ++i) {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        m_bitReversed[size_t(i)] = reversed;
    }
}

std::span<const std::complex<float>> RealSpectrum::transform(std::span<const float> samples)
{
    const int n = size();
    assert(int(samples.size()) == n);
    for (int i = 0; i < n; ++i)
        m_work[size_t(m_bitReversed[size_t(i)])] = samples[size_t(i)];
    for (int length = 2; length <= n; length *= 2) {
        const int half = length / 2;
        // One table serves each pass: with n = 8, length 4 steps by 2 and uses factors 0 and 2.
        const int stride = n / length;
        for (int start = 0; start < n; start += length) {
            for (int j = 0; j < half; ++j) {
                std::complex<float> &even = m_work[size_t(start + j)];
                std::complex<float> &odd = m_work[size_t(start + j + half)];
                const std::complex<float> turned = odd * m_twiddles[size_t(j * stride)];
                // Written before even changes, because both results need its old value.
                odd = even - turned;
                even += turned;
            }
        }
    }
    return std::span<const std::complex<float>>(m_work).first(size_t(n / 2 + 1));
}

} // namespace lumivale::audio
