#pragma once

namespace lumivale {

// What asking for the microphone gave.
enum class MicrophoneCheck {
    Available,
    Denied, // the system refused to open it
    NoDevice, // there is no input at all
    Busy, // it exists and opened, but does not run (taken or failing)
};

namespace audio {

// Opens the default input and lets it go at once: the way to learn whether
// this process may record, and why not, where the system cannot be asked.
// Each platform folder provides it.
MicrophoneCheck checkDefaultMicrophone();

} // namespace audio

} // namespace lumivale
