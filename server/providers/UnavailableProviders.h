#pragma once

#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"

namespace lumivale::server {

// Stand-ins for a provider that is not configured: every request fails with
// the reason, so nothing upstream ever mistakes silence for an answer.
class UnavailableLanguageModel final : public LanguageModel {
public:
    explicit UnavailableLanguageModel(QString reason)
        : m_reason(std::move(reason))
    {
    }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    LlmStream *complete(
        const QString &modelKey, const QList<ChatMessage> &messages, QObject *parent) override;

private:
    QString m_reason;
};

class UnavailableSpeechToText final : public SpeechToText {
public:
    explicit UnavailableSpeechToText(QString reason)
        : m_reason(std::move(reason))
    {
    }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    SttJob *transcribe(const QByteArray &pcm, const QString &language, QObject *parent) override;

private:
    QString m_reason;
};

// A stream or job that fails once control is back in the event loop, so the
// caller has connected its slots by then.
LlmStream *makeFailedLlmStream(const QString &message, QObject *parent);
SttJob *makeFailedSttJob(const QString &message, QObject *parent);

} // namespace lumivale::server
