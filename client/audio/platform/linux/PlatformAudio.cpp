#include "client/audio/PlatformAudio.h"

#include "client/audio/MicrophoneCapture.h"
#include "client/audio/platform/linux/PulseOutputs.h"

namespace lumivale::audio {

// Linux has no recogniser worth running offline, so makeRecognizer stays empty
// and the session relies on the level-based indicator.
AudioBackends platformAudioBackends()
{
    return AudioBackends {
        [] { return std::make_unique<MicrophoneCapture>(); },
        std::make_shared<PulseOutputs>(),
        {},
    };
}

} // namespace lumivale::audio
