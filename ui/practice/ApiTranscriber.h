#pragma once

#include "client/api/ApiClient.h"
#include "client/audio/ServiceSpeechRecognizer.h"

namespace lumivale::practice {

// How a ServiceSpeechRecognizer has the practice answer transcribed where
// the platform has no recogniser: each utterance goes to the assistant
// service, with the stored token.
audio::ServiceSpeechRecognizer::Transcriber apiTranscriber(ApiClient &api);

} // namespace lumivale::practice
