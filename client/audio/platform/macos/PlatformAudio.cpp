#include "client/audio/PlatformAudio.h"

#include "client/audio/MicrophoneCheck.h"
#include "client/audio/platform/macos/MicrophoneCapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace lumivale::audio {

// The microphone through Qt Multimedia. Capturing other applications' audio
// and the system recogniser are not wired up on macOS yet: the session
// reports meeting audio as unavailable and uses the level-based indicator.
AudioBackends platformAudioBackends()
{
    return AudioBackends { [] { return std::make_unique<MicrophoneCapture>(); }, nullptr, {} };
}

// Qt cannot tell a refusal by the system from a device held elsewhere.
MicrophoneCheck checkDefaultMicrophone()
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
    // The system refuses the stream when it withholds the microphone from
    // this program; any later failure means it is in use or failing.
    return error == QAudio::OpenError ? MicrophoneCheck::Denied : MicrophoneCheck::Busy;
}

} // namespace lumivale::audio
