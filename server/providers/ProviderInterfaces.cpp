#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"

namespace lumivale::server {

LlmStream::~LlmStream() = default;
LanguageModel::~LanguageModel() = default;
SttJob::~SttJob() = default;
SpeechToText::~SpeechToText() = default;

} // namespace lumivale::server
