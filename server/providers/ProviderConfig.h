#pragma once

#include <QString>
#include <QUrl>

namespace lumivale::server {

// Where the server's language model and speech-to-text come from. Filled from
// command-line options and the environment by the server's configuration.
//
// Choice per provider, first match wins:
//   scriptedFixturePath set and the fixture has a section for it -> scripted replay
//   base URL set                                                 -> OpenAI-compatible HTTP endpoint
//   otherwise                                                    -> unavailable (never invents text)
struct ProviderConfig {
    // OpenAI-compatible chat completions: "<llmBaseUrl>/chat/completions",
    // e.g. https://api.openai.com/v1 or http://127.0.0.1:11434/v1 (Ollama).
    QUrl llmBaseUrl;
    QString llmApiKey; // sent as a bearer token; never logged
    // The model name each of the client's two model keys maps to.
    QString llmModelGemini;
    QString llmModelChatgpt;

    // OpenAI-compatible transcription: "<sttBaseUrl>/audio/transcriptions".
    QUrl sttBaseUrl;
    QString sttApiKey; // never logged
    QString sttModel = QStringLiteral("whisper-1");
    // A realtime transcription socket (ws:// or wss://), e.g.
    // wss://api.openai.com/v1/realtime?intent=transcription. When set, the
    // interviewer's speech streams there and its text arrives as they talk;
    // it takes sttApiKey and sttModel.
    QUrl sttStreamUrl;

    // A JSON fixture replayed by the scripted providers (tests and demonstrations).
    QString scriptedFixturePath;

    // A request that has produced nothing for this long fails.
    int requestTimeoutMs = 60000;
};

} // namespace lumivale::server
