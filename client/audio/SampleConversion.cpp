#include "client/audio/SampleConversion.h"

#include <QDebug>

#include <soxr.h>

namespace lumivale::audio {

void WireResampler::Release::operator()(soxr *resampler) const
{
    soxr_delete(resampler);
}

WireResampler::WireResampler() = default;
WireResampler::~WireResampler() = default;

void WireResampler::reset()
{
    m_resampler.reset();
    m_sampleRate = 0;
}

QVector<float> WireResampler::toWireRate(const QVector<float> &block, int sampleRate)
{
    if (sampleRate == wireSampleRate)
        return block;
    if (sampleRate != m_sampleRate || !m_resampler) {
        soxr_error_t error = nullptr;
        // Medium quality: a 16-bit stopband far below what the meter and the
        // recogniser can hear, for about 13 ms of delay where high quality costs 35.
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
        m_resampler.reset(soxr_create(sampleRate, wireSampleRate, 1, &error, nullptr, &quality, nullptr));
        if (error) {
            qWarning().noquote() << "[RealAudio] Cannot resample from" << sampleRate << "Hz:" << error;
            m_resampler.reset();
            return {};
        }
        m_sampleRate = sampleRate;
    }
    // soxr works through its input in slices: call until it has taken the
    // whole block and has nothing more to give.
    QVector<float> output(qsizetype(double(block.size()) * wireSampleRate / sampleRate) + 64);
    size_t consumed = 0;
    qsizetype produced = 0;
    for (;;) {
        if (produced == output.size())
            output.resize(output.size() * 2);
        size_t used = 0;
        size_t made = 0;
        soxr_process(m_resampler.get(), block.constData() + consumed, size_t(block.size()) - consumed, &used,
            output.data() + produced, size_t(output.size() - produced), &made);
        consumed += used;
        produced += qsizetype(made);
        if (consumed == size_t(block.size()) && made == 0)
            break;
    }
    output.resize(produced);
    return output;
}

} // namespace lumivale::audio
