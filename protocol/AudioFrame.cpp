/*
 * Converts samples to and from the wire's binary frames. Both encoders share one template that
 * writes the channel byte and then the samples, differing only in how a sample becomes 16 bits.
 * Decoding checks size and channel first and then returns a view into the frame, without copying.
 */
#include "protocol/AudioFrame.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace lumivale::protocol {

std::int16_t toWireSample(float sample)
{
    // NaN must go first: clamp would let it through, and converting it to an integer is undefined.
    if (std::isnan(sample))
        return 0;
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    // -0.5 gives -16384, while 0.5 gives 16383.5 and is cut to 16383.
    const float scaled = clamped < 0 ? clamped * 32768.0f : clamped * 32767.0f;
    return static_cast<std::int16_t>(std::trunc(scaled));
}

namespace {
template <typename Sample, typename Convert>
QByteArray frameOf(Channel channel, std::span<const Sample> samples, Convert convert)
{
    // Three samples make 7 bytes, all written below, so the buffer needs no clearing.
    QByteArray frame(qsizetype(1 + 2 * samples.size()), Qt::Uninitialized);
    frame[0] = char(channel);
    auto *out = reinterpret_cast<uchar *>(frame.data() + 1);
    for (const Sample sample : samples) {
        qToLittleEndian<qint16>(convert(sample), out);
        out += 2;
    }
    return frame;
}
} // namespace

QByteArray encodeFrame(Channel channel, std::span<const float> wireRateSamples)
{
    return frameOf(channel, wireRateSamples, toWireSample);
}

QByteArray encodeFrame(Channel channel, std::span<const std::int16_t> samples)
{
    return frameOf(channel, samples, [](std::int16_t sample) { return sample; });
}

std::int16_t DecodedFrame::sample(qsizetype index) const
{
    // The samples start at an odd offset in the frame; this read needs no alignment. The index
    // must be below sampleCount().
    return qFromLittleEndian<qint16>(pcm.data() + 2 * index);
}

Result<DecodedFrame> decodeFrame(const QByteArray &frame)
{
    if (frame.size() > maxFrameBytes)
        return Result<DecodedFrame>::failure(
            QStringLiteral("Audio frame of %1 bytes is above the limit").arg(frame.size()));
    // A valid size is odd, as 1 + 2n, and at least 3.
    if (frame.size() < 3 || frame.size() % 2 == 0)
        return Result<DecodedFrame>::failure(
            QStringLiteral("Audio frame of %1 bytes is not a channel byte and whole samples")
                .arg(frame.size()));
    const auto channel = std::uint8_t(frame.at(0));
    if (channel != std::uint8_t(Channel::Interviewer) && channel != std::uint8_t(Channel::User))
        return Result<DecodedFrame>::failure(
            QStringLiteral("Audio frame on unknown channel %1").arg(channel));
    return DecodedFrame { Channel(channel), QByteArrayView(frame).sliced(1) };
}

} // namespace lumivale::protocol
