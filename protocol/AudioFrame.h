#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <span>

namespace lumivale::protocol {

// Rate of every frame on the wire: 16-bit signed mono samples.
inline constexpr int wireSampleRate = 16000;

// The channel byte: the interviewer's side (the meeting's audio, or the
// microphone while no meeting audio is shared), and the user's microphone
// while meeting audio is shared.
enum class Channel : std::uint8_t { Interviewer = 1, User = 2 };

// Clamps to [-1, 1] and scales asymmetrically so that -1 reaches -32768 and
// 1 reaches 32767; the product is truncated toward zero and NaN becomes 0.
std::int16_t toWireSample(float sample);

// One binary frame: the channel byte, then little-endian 16-bit samples.
QByteArray encodeFrame(Channel channel, std::span<const float> wireRateSamples);
QByteArray encodeFrame(Channel channel, std::span<const std::int16_t> samples);

// A received frame. pcm points into the frame it was decoded from: it lives
// only as long as that byte array.
struct DecodedFrame {
    Channel channel;
    QByteArrayView pcm; // little-endian 16-bit samples
    qsizetype sampleCount() const { return pcm.size() / 2; }
    std::int16_t sample(qsizetype index) const;
};

// Largest frame a peer accepts: far above the client's 4097 bytes per block.
inline constexpr qsizetype maxFrameBytes = 64 * 1024;

// Fails for an unknown channel, an odd number of sample bytes, no samples, or
// a frame above maxFrameBytes.
Result<DecodedFrame> decodeFrame(const QByteArray &frame);

} // namespace lumivale::protocol
