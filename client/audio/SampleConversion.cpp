#include "client/audio/SampleConversion.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace lumivale::audio {

std::int16_t toInt16(float sample)
{
    if (std::isnan(sample))
        return 0;
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    const float scaled = clamped < 0 ? clamped * 32768.0f : clamped * 32767.0f;
    return static_cast<std::int16_t>(std::trunc(scaled));
}

QVector<float> resampleToWireRate(std::span<const float> block, int sampleRate)
{
    if (sampleRate == wireSampleRate)
        return QVector<float>(block.begin(), block.end());
    const double ratio = double(sampleRate) / wireSampleRate;
    const auto outputLength = static_cast<qsizetype>(std::floor(double(block.size()) / ratio + 0.5));
    QVector<float> output(outputLength);
    const auto inputLength = static_cast<qsizetype>(block.size());
    for (qsizetype o = 0; o < outputLength; ++o) {
        const double position = double(o) * ratio;
        const auto i = static_cast<qsizetype>(std::floor(position));
        const double fraction = position - double(i);
        const float a = i < inputLength ? block[size_t(i)] : 0.0f;
        const float b = i + 1 < inputLength ? block[size_t(i + 1)] : a;
        output[o] = float(a + fraction * (b - a));
    }
    return output;
}

QByteArray encodeFrame(std::uint8_t channel, std::span<const float> wireRateSamples)
{
    QByteArray frame(qsizetype(1 + 2 * wireRateSamples.size()), Qt::Uninitialized);
    frame[0] = char(channel);
    auto *out = reinterpret_cast<uchar *>(frame.data() + 1);
    for (const float sample : wireRateSamples) {
        qToLittleEndian<qint16>(toInt16(sample), out);
        out += 2;
    }
    return frame;
}

QByteArray frameFromBlock(std::uint8_t channel, std::span<const float> block, int sampleRate)
{
    if (sampleRate == wireSampleRate)
        return encodeFrame(channel, block);
    const QVector<float> resampled = resampleToWireRate(block, sampleRate);
    return encodeFrame(channel, resampled);
}

} // namespace lumivale::audio
