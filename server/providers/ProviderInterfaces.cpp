#include "LanguageModel.h"
#include "SpeechToText.h"

namespace lumivale {

LlmStream::~LlmStream() = default;
LanguageModel::~LanguageModel() = default;
SttJob::~SttJob() = default;
SpeechToText::~SpeechToText() = default;

} // namespace lumivale
