#include "PlatformAudio.h"

#include "MicrophoneCapture.h"
#include "PulseOutputs.h"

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
