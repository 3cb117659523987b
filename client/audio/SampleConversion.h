#pragma once

#include "protocol/AudioFrame.h"

#include <QVector>

#include <memory>

struct soxr;

namespace lumivale::audio {

using protocol::wireSampleRate;
// Samples per block handed to the frame path, at the capture rate.
inline constexpr int blockSize = 2048;

// Brings one source's blocks to the wire rate with a proper low-pass filter,
// so that a 48 kHz microphone does not fold what lies above 8 kHz into the
// speech band the recogniser hears. A source is one continuous signal: the
// filter's state runs on from block to block, so block seams stay inaudible,
// and a block's output length follows the stream (the first blocks come out
// shorter by the filter's delay). A change of rate starts a new stream.
class WireResampler {
public:
    WireResampler();
    ~WireResampler();
    WireResampler(const WireResampler &) = delete;
    WireResampler &operator=(const WireResampler &) = delete;

    // A block already at the wire rate passes unchanged.
    QVector<float> toWireRate(const QVector<float> &block, int sampleRate);
    // The next block starts a new stream.
    void reset();

private:
    struct Release {
        void operator()(soxr *resampler) const;
    };
    std::unique_ptr<soxr, Release> m_resampler;
    int m_sampleRate = 0;
};

} // namespace lumivale::audio
