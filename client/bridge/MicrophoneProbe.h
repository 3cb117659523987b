#pragma once

#include "client/audio/MicrophoneCheck.h"

namespace lumivale {

// Asks for the microphone once and lets it go at once: the way to learn
// whether this process may record when the shell cannot say, and why not.
class MicrophoneProbe {
public:
    virtual ~MicrophoneProbe() = default;
    virtual MicrophoneCheck check() = 0;
    bool microphoneAvailable() { return check() == MicrophoneCheck::Available; }
};

// The default input, opened through the platform's sound system.
class SystemMicrophoneProbe final : public MicrophoneProbe {
public:
    MicrophoneCheck check() override { return audio::checkDefaultMicrophone(); }
};

} // namespace lumivale
