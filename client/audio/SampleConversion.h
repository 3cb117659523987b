#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <span>

namespace lumivale::audio {

// Rate of every frame on the wire.
inline constexpr int wireSampleRate = 16000;
// Samples per block handed to the frame path, at the capture rate.
inline constexpr int blockSize = 2048;

// Clamps to [-1, 1] and scales asymmetrically so that -1 reaches -32768 and
// 1 reaches 32767; the product is truncated toward zero and NaN becomes 0.
std::int16_t toInt16(float sample);

// Linear interpolation from sampleRate to 16000 Hz, one block at a time with
// no state carried over: the peer expects exactly this length per block.
// A block already at 16000 Hz is returned as it is.
QVector<float> resampleToWireRate(std::span<const float> block, int sampleRate);

// One binary frame: the channel byte, then little-endian 16-bit samples.
QByteArray encodeFrame(std::uint8_t channel, std::span<const float> wireRateSamples);

// The whole path of one captured block: resample, convert, frame.
QByteArray frameFromBlock(std::uint8_t channel, std::span<const float> block, int sampleRate);

} // namespace lumivale::audio
