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
    const QAudio::Error error = source.error();
    const bool running = error == QAudio::NoError && source.state() != QAudio::StoppedState;
    source.stop();
    if (running)
        return MicrophoneCheck::Available;
    // The sound server refuses the stream when the system withholds the
    // microphone from this program; any later failure means it is in use
    // or failing.
    return error == QAudio::OpenError ? MicrophoneCheck::Denied : MicrophoneCheck::Busy;
}

} // namespace lumivale
