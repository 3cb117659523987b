#pragma once

namespace lumivale {

// Why the microphone could or could not be opened: the permission guide
// shows a different remedy for each.
enum class MicrophoneCheck { Ready, Denied, NoDevice, Busy };

// Asks for the microphone once and lets it go at once: the way to learn
// whether this process may record when the shell cannot say.
class MicrophoneProbe {
public:
    virtual ~MicrophoneProbe() = default;
    virtual MicrophoneCheck check() = 0;
    bool microphoneAvailable() { return check() == MicrophoneCheck::Ready; }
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
