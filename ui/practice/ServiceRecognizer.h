#pragma once

#include "client/api/ApiClient.h"
#include "client/audio/AudioBlockSource.h"
#include "client/audio/SpeechRecognizer.h"

#include <memory>

namespace lumivale::practice {

// The practice answer's recogniser where the platform has none: the
// microphone, cut into utterances, transcribed by the assistant service
// with the stored token.
std::unique_ptr<audio::SpeechRecognizer> makeServiceRecognizer(
    std::unique_ptr<audio::AudioBlockSource> microphone, ApiClient &api);

} // namespace lumivale::practice
