#pragma once

namespace lumivale {

// What asking for the microphone gave.
enum class MicrophoneCheck {
    Available,
    Denied, // the system refused to open it
    NoDevice, // there is no input at all
    Busy, // it exists and opened, but does not run (taken or failing)
};

// Asks for the microphone once and lets it go at once: the way to learn
// whether this process may record when the shell cannot say, and why not.
class MicrophoneProbe {
public:
    virtual ~MicrophoneProbe() = default;
    virtual MicrophoneCheck check() = 0;
    bool microphoneAvailable() { return check() == MicrophoneCheck::Available; }
};

// Opens the default audio input (one channel, 16000 Hz) with Qt
// Multimedia and stops it straight away. Qt cannot tell a refusal by the
// system from a device held elsewhere; on desktops without a permission
// prompt a device that will not open is taken to be busy.
class AudioSourceMicrophoneProbe final : public MicrophoneProbe {
public:
    MicrophoneCheck check() override;
};

} // namespace lumivale
