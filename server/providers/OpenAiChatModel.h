#pragma once

#include "server/providers/LanguageModel.h"
#include "server/providers/OpenAiEndpoint.h"

class QNetworkAccessManager;

namespace lumivale::server {

// A language model behind an OpenAI-compatible "/chat/completions" endpoint
// (hosted services, llama.cpp's server, Ollama), streamed as server-sent events.
class OpenAiChatModel final : public LanguageModel {
public:
    OpenAiChatModel(OpenAiEndpoint endpoint, QString geminiModel, QString chatgptModel);
    ~OpenAiChatModel() override;

    bool isAvailable() const override;
    QString unavailableReason() const override;
    LlmStream *complete(
        const QString &modelKey, const QList<ChatMessage> &messages, QObject *parent) override;

    // The model name a client's key maps to; a key without its own model
    // borrows the other one.
    QString modelFor(const QString &modelKey) const;

    static QByteArray requestBody(const QString &model, const QList<ChatMessage> &messages);

private:
    OpenAiEndpoint m_endpoint;
    QString m_gemini;
    QString m_chatgpt;
    QNetworkAccessManager *m_network;
};

} // namespace lumivale::server
