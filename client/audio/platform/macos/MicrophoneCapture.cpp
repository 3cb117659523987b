/*
 * Records the default input through Qt and delivers mono float blocks. start() settles on a format
 * and opens the device; each readyRead then runs readAvailable(), which gathers bytes in
 * m_partial, converts the whole frames and pushes them to the splitter. The splitter's callback
 * emits the blocks with the rate in m_format, which need not be the wire rate.
 */
#include "client/audio/platform/macos/MicrophoneCapture.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace lumivale::audio {

// The callback reads m_format when a block is cut, not here, so it reports the rate chosen by the
// latest start().
MicrophoneCapture::MicrophoneCapture(QObject *parent)
    : AudioBlockSource(parent)
    , m_splitter([this](const QVector<float> &block) { emit blockCaptured(block, m_format.sampleRate()); })
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    stop();
}

Status MicrophoneCapture::start()
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return Status::failure(QStringLiteral("Requested device not found"));

    QAudioFormat wanted;
    wanted.setSampleRate(wireSampleRate);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Float);
    m_format = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();

    m_source = std::make_unique<QAudioSource>(device, m_format);
    // Everything downstream works in whole blocks: reading a block at a time
    // wakes the process and the sound server far less often than Qt's
    // default 50 ms fragments, for at most one block's delay.
    m_source->setBufferSize(qsizetype(blockSize) * m_format.bytesPerFrame());
    // The returned device belongs to m_source, so m_input is a plain pointer and must be cleared
    // whenever the source goes.
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_input = nullptr;
        return Status::failure(
            QStringLiteral("Could not open the microphone \"%1\"").arg(device.description()));
    }
    connect(m_input, &QIODevice::readyRead, this, &MicrophoneCapture::readAvailable);
    return {};
}

void MicrophoneCapture::stop()
{
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
    m_input = nullptr;
    // Bytes of a cut frame must not stay: the next start() may choose another format, and they
    // would shift every frame after them.
    m_partial.clear();
    m_splitter.reset();
}

bool MicrophoneCapture::isLive() const
{
    return m_source && m_source->state() != QAudio::StoppedState;
}

void MicrophoneCapture::readAvailable()
{
    // A read may end inside a frame; the rest of it comes with the next one.
    m_partial += m_input->readAll();
    const QByteArray &bytes = m_partial;
    const int bytesPerFrame = m_format.bytesPerFrame();
    // With 16-bit stereo a frame is 4 bytes, so 10 bytes give 2 frames and leave 2 bytes for the
    // next read.
    const qsizetype frames = bytes.size() / bytesPerFrame;
    if (frames == 0)
        return;
    QVector<float> mono(frames);
    if (m_muted) {
        // Muted input is still consumed and replaced by zeros, so blocks keep coming at the same
        // pace.
        mono.fill(0.0f);
    } else if (m_format.sampleFormat() == QAudioFormat::Float && m_format.channelCount() == 1) {
        std::memcpy(mono.data(), bytes.constData(), size_t(frames) * sizeof(float));
    } else {
        const int channels = m_format.channelCount();
        const int bytesPerSample = m_format.bytesPerSample();
        // Each frame becomes the average of its channels: 0.5 and -0.1 give 0.2. Dividing by the
        // channel count keeps the sum within the range of one sample.
        for (qsizetype f = 0; f < frames; ++f) {
            const char *frame = bytes.constData() + f * bytesPerFrame;
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += m_format.normalizedSampleValue(frame + c * bytesPerSample);
            mono[f] = sum / float(channels);
        }
    }
    // bytes refers to m_partial itself, so the frames can be removed only after they have been
    // converted.
    m_partial.remove(0, frames * bytesPerFrame);
    m_splitter.push(mono);
}

} // namespace lumivale::audio
