/*
 * Learns whether the default audio input can record by opening it for a moment and reading the
 * state it lands in.
 */
#include "client/bridge/MicrophoneProbe.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace lumivale {

MicrophoneCheck AudioSourceMicrophoneProbe::check()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return MicrophoneCheck::NoDevice;
    QAudioFormat format;
    format.setChannelCount(1);
    format.setSampleRate(16000);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(device, format);
    source.start();
    // Read before stop(), which would itself put the source into StoppedState and make a working
    // device look Busy.
    const bool opened = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
    source.stop();
    return opened ? MicrophoneCheck::Ready : MicrophoneCheck::Busy;
}

} // namespace lumivale
