/*
 * Holds the interfaces' out-of-line destructors and a default openStream() that returns null, for
 * providers that take whole utterances only.
 */
#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"

namespace lumivale::server {

LlmStream::~LlmStream() = default;
LanguageModel::~LanguageModel() = default;
SttJob::~SttJob() = default;
SttStream::~SttStream() = default;
SpeechToText::~SpeechToText() = default;

SttStream *SpeechToText::openStream(const QString &, QObject *)
{
    return nullptr;
}

} // namespace lumivale::server
