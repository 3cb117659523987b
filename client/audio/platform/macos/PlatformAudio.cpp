#include "client/audio/PlatformAudio.h"

#include "client/audio/MicrophoneCapture.h"

namespace lumivale::audio {

// The microphone through Qt Multimedia. Capturing other applications' audio
// and the system recogniser are not wired up on macOS yet: the session
// reports meeting audio as unavailable and uses the level-based indicator.
AudioBackends platformAudioBackends()
{
    return AudioBackends { [] { return std::make_unique<MicrophoneCapture>(); }, nullptr, {} };
}

} // namespace lumivale::audio
