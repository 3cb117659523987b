#include "ui/practice/ApiTranscriber.h"

namespace lumivale::practice {

using audio::ServiceSpeechRecognizer;

ServiceSpeechRecognizer::Transcriber apiTranscriber(ApiClient &api)
{
    return
        [&api](const QByteArray &pcm, std::function<void(const ServiceSpeechRecognizer::Transcript &)> done) {
            // The recogniser drops transcripts that reach it after it is gone: the
            // request lives as long as the client does.
            api.transcribePracticeAudio(pcm, {}, &api,
                [done = std::move(done)](const std::optional<QString> &text, const HttpAnswer &answer) {
                    using Failure = ServiceSpeechRecognizer::Failure;
                    if (text)
                        return done({ *text, Failure::None, {} });
                    if (!answer.reached)
                        return done({ {}, Failure::Unreachable, answer.error });
                    const QString reason = QStringLiteral("status %1").arg(answer.status);
                    done({ {}, answer.status == 503 ? Failure::Unavailable : Failure::Failed, reason });
                });
        };
}

} // namespace lumivale::practice
