#include "client/audio/PlatformAudio.h"

#include "client/audio/MicrophoneCheck.h"
#include "client/audio/platform/linux/PulseCapture.h"
#include "client/audio/platform/linux/PulseOutputs.h"

#include <pulse/def.h>

namespace lumivale::audio {

// Linux has no recogniser worth running offline, so makeRecognizer stays empty
// and the session relies on the level-based indicator.
AudioBackends platformAudioBackends()
{
    return AudioBackends {
        [] { return PulseCapture::microphone(); },
        std::make_shared<PulseOutputs>(),
        {},
    };
}

MicrophoneCheck checkDefaultMicrophone()
{
    const std::unique_ptr<PulseCapture> microphone = PulseCapture::microphone();
    if (microphone->start()) {
        microphone->stop();
        return MicrophoneCheck::Available;
    }
    switch (microphone->startError()) {
    case PA_ERR_NOENTITY:
        return MicrophoneCheck::NoDevice;
    // The sound server (or a sandbox's portal in front of it) refuses the
    // stream when this program may not record.
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return MicrophoneCheck::Denied;
    default:
        return MicrophoneCheck::Busy;
    }
}

} // namespace lumivale::audio
