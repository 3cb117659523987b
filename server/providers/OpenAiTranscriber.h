#pragma once

#include "server/providers/OpenAiEndpoint.h"
#include "server/providers/SpeechToText.h"

class QNetworkAccessManager;

namespace lumivale::server {

// Speech-to-text through an OpenAI-compatible "/audio/transcriptions"
// endpoint: each utterance goes up as a WAV file in a multipart form.
class OpenAiTranscriber final : public SpeechToText {
public:
    OpenAiTranscriber(OpenAiEndpoint endpoint, QString model);
    ~OpenAiTranscriber() override;

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    SttJob *transcribe(const QByteArray &pcm, const QString &language, QObject *parent) override;

private:
    OpenAiEndpoint m_endpoint;
    QString m_model;
    QNetworkAccessManager *m_network;
};

} // namespace lumivale::server
