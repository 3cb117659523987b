#pragma once

namespace lumivale {

// Asks for the microphone once and lets it go at once: the way to learn
// whether this process may record when the shell cannot say.
class MicrophoneProbe {
public:
    virtual ~MicrophoneProbe() = default;
    virtual bool microphoneAvailable() = 0;
};

// Opens the default audio input (one channel, 16000 Hz) with Qt
// Multimedia and stops it straight away.
class AudioSourceMicrophoneProbe final : public MicrophoneProbe {
public:
    bool microphoneAvailable() override;
};

} // namespace lumivale
