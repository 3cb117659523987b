#pragma once

#include "server/providers/LanguageModel.h"
#include "server/providers/SpeechToText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace lumivale::server {

// Providers that replay a fixture file instead of calling a service: for
// tests and demonstrations, never for real sessions. The fixture is JSON:
//
// {
//   "language_model": {
//     "piece_interval_ms": 5,                  // pause between streamed pieces
//     "rules": [                               // first match answers
//       { "match": "regex on the last user message",
//         "system": "optional regex the system prompt must match",
//         "image": true,                        // optional: only requests with (true) or without (false) an
//         image "answer": "streamed word by word" },
//       { "match": "boom", "error": "a failure message instead of an answer" }
//     ]
//   },
//   "speech_to_text": {
//     "transcripts": ["first utterance", {"error": "a failure"}, "third utterance"]
//   }
// }
//
// Regexes are case-insensitive. A request no rule matches fails: a fixture
// never makes up an answer. Once the transcripts are used up, every further
// utterance is heard as silence (empty text).

class ScriptedLanguageModel final : public LanguageModel {
public:
    explicit ScriptedLanguageModel(const QJsonObject &section);

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    LlmStream *complete(
        const QString &modelKey, const QList<ChatMessage> &messages, QObject *parent) override;

private:
    struct Rule {
        QRegularExpression match;
        QRegularExpression system;
        std::optional<bool> image;
        QString answer;
        QString error;
    };
    const Rule *ruleFor(const QList<ChatMessage> &messages) const;

    QList<Rule> m_rules;
    int m_pieceIntervalMs = 0;
};

class ScriptedSpeechToText final : public SpeechToText {
public:
    explicit ScriptedSpeechToText(const QJsonObject &section);

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    SttJob *transcribe(const QByteArray &pcm, const QString &language, QObject *parent) override;

private:
    QJsonArray m_transcripts;
    qsizetype m_next = 0;
};

} // namespace lumivale::server
