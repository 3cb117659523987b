#pragma once

#include "client/audio/MeetingAudio.h"
#include "client/audio/SpeechRecognizer.h"

#include <functional>
#include <memory>

namespace lumivale::audio {

// The devices the live session captures from; each platform folder provides
// platformAudioBackends(), tests put fakes in where a failure must happen.
struct AudioBackends {
    std::function<std::unique_ptr<AudioBlockSource>()> openMicrophone;
    std::shared_ptr<MeetingAudioSystem> meetingAudio;
    // Empty on a platform without a usable recogniser.
    std::function<std::unique_ptr<SpeechRecognizer>()> makeRecognizer;
};

AudioBackends platformAudioBackends();

} // namespace lumivale::audio
